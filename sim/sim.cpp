// Simulated bus, devices and panel; built by later work.
