// The CiA-402 drive modules; built by later work.
