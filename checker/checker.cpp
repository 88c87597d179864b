// The syntax checker; built by later work.
