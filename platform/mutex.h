// Locks shared between threads of different priority.
//
// A thread of the control cycle, the CAN interrupt or the Modbus and PC workers
// that waits for a lock held by a thread of lower priority would wait for as
// long as that holder is kept from running by everything in between. These
// locks pass the waiter's priority on to the holder (priority inheritance), so
// the holder finishes its short section at once. They are BasicLockable:
// std::lock_guard, std::unique_lock and std::condition_variable_any take them.
#pragma once
#include <cstddef>

class PrioMutex {
public:
    PrioMutex();
    ~PrioMutex();
    PrioMutex(const PrioMutex&) = delete;
    PrioMutex& operator=(const PrioMutex&) = delete;
    void lock();
    void unlock();
    bool try_lock();
    // True when the lock passes priorities on (false only where the system
    // refused the protocol; the lock then still excludes).
    bool ErbtPrioritaet() const { return erbt_; }

protected:
    explicit PrioMutex(bool rekursiv);

private:
    // Room for the system's mutex record (checked where it is defined).
    alignas(8) unsigned char speicher_[48];
    bool erbt_ = false;
};

// The same lock, which the holding thread may take again (each lock needs its
// unlock).
class PrioMutexRekursiv : public PrioMutex {
public:
    PrioMutexRekursiv() : PrioMutex(true) {}
};
