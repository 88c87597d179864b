// Access to words that one thread writes and another reads, where the word lies
// inside a byte-exact persisted layout (battery-backed area, configuration
// block) and so cannot itself be a std::atomic.
#pragma once
#include <atomic>
#include <cstddef>

template <typename T>
inline T Lade(const T& wort) {
    return std::atomic_ref<T>(const_cast<T&>(wort)).load(std::memory_order_relaxed);
}

template <typename T, typename U>
inline void Speichere(T& wort, U wert) {
    std::atomic_ref<T>(wort).store(static_cast<T>(wert), std::memory_order_relaxed);
}

// Copies a text field that another thread may write, byte by byte: at most
// groesse - 1 characters up to its NUL, always terminated.
inline void TextFeldLaden(char* ziel, const char* feld, std::size_t groesse) {
    std::size_t i = 0;
    for (; i + 1 < groesse; ++i) {
        const char c = Lade(feld[i]);
        if (c == 0) break;
        ziel[i] = c;
    }
    ziel[i] = 0;
}
