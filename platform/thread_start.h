// The one start of every thread of the platform layer: the threads the
// controller's layers create (ThreadErzeugenAngehalten) and the platform's own
// (the battery copy, the display, the SocketCAN receiver). It sizes the stack
// (StapelGroesse) with a guard page below it, names the thread, and lays the
// stack pattern while the depth is measured. For files of the platform layer.
#pragma once

#include <pthread.h>

#include <cstddef>

// As pthread_create; attr may be null. Returns 0 or the error of pthread_create.
int PlattformThreadErzeugen(pthread_t* thread, pthread_attr_t* attr, size_t stapelBytes, void* (*prozedur)(void*),
                            void* argument, const char* name);
