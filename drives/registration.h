// Start-up wiring of the drive modules: enters each drive family's module
// step, receive parsers and answer supervision into the tables of the axis
// layer and the CAN master, which choose them by drive type and route kind.
#pragma once

// Idempotent; called once at start-up before any thread runs.
void RegistriereAntriebsModule();
