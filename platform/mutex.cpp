/*
 * Wraps a POSIX mutex constructed in the object's own byte buffer. The constructor asks for
 * priority inheritance, and for recursion in PrioMutexRekursiv, and falls back to a plain mutex
 * when the system refuses. The process aborts when no mutex can be made at all or a lock call
 * fails. unlock and try_lock report no errors.
 */
#include "platform/mutex.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// The record was made by placement new in the byte array; std::launder yields a pointer usable for
// that object, which the cast alone does not.
pthread_mutex_t* Roh(unsigned char* speicher) { return std::launder(reinterpret_cast<pthread_mutex_t*>(speicher)); }

}  // namespace

PrioMutex::PrioMutex() : PrioMutex(false) {}

PrioMutex::PrioMutex(bool rekursiv) {
    static_assert(sizeof(pthread_mutex_t) <= sizeof speicher_);
    static_assert(alignof(pthread_mutex_t) <= 8);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    if (rekursiv) pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    // This only shows that the attribute accepted the protocol; the fallback below clears it again
    // when pthread_mutex_init refuses.
    erbt_ = pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT) == 0;
    auto* m = new (speicher_) pthread_mutex_t;
    if (pthread_mutex_init(m, &attr) != 0) {
        // Without inheritance, rather than without a lock.
        pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_NONE);
        erbt_ = false;
        if (pthread_mutex_init(m, &attr) != 0) {
            std::fputs("TORVEX: a lock cannot be created\n", stderr);
            std::abort();
        }
    }
    pthread_mutexattr_destroy(&attr);
}

PrioMutex::~PrioMutex() { pthread_mutex_destroy(Roh(speicher_)); }

void PrioMutex::lock() {
    if (pthread_mutex_lock(Roh(speicher_)) != 0) {
        std::fputs("TORVEX: a lock cannot be taken\n", stderr);
        std::abort();
    }
}

// The result is ignored, so unlocking a lock the caller does not hold goes unreported.
void PrioMutex::unlock() { pthread_mutex_unlock(Roh(speicher_)); }

// False both when another thread holds the lock and on any error; on the recursive lock, the
// holder gets true again.
bool PrioMutex::try_lock() { return pthread_mutex_trylock(Roh(speicher_)) == 0; }
