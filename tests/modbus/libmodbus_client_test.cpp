// The servers with a standard Modbus TCP client (libmodbus): the standard-shaped
// requests of the system unit, exceptions as the client decodes them, and 16
// clients at once.
#ifdef TVX_MIT_LIBMODBUS
#include <gtest/gtest.h>
#include <modbus.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "core/console.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "interpreter/slots.h"
#include "modbus_test_hilfen.h"

using namespace modbus_test;

namespace {

class LibmodbusClient : public ::testing::Test {
protected:
    // Each test starts with the pool idle, mode 1, no error numbers, no start request and no stop
    // causes. TearDown clears the mode, the request and the causes again.
    void SetUp() override {
        ServerStarten();
        ASSERT_TRUE(Warten(PoolFrei));
        Betriebsart = 1;
        Fehlernummer = 0;
        lAblaufFehlernummer = 0;
        cAutomatikStartAnforderung = 0;
        for (auto& u : MaschinenSteuerblock.abStopUrsache) u = 0;
        MaschinenSteuerblock.abStopMerker[2] = 0;
    }
    void TearDown() override {
        Betriebsart = 0;
        cAutomatikStartAnforderung = 0;
        for (auto& u : MaschinenSteuerblock.abStopUrsache) u = 0;
        MaschinenSteuerblock.abStopMerker[2] = 0;
    }
    // Returns a connected context with a 3-second response timeout and the given unit id. If
    // creation or connect fails it frees the context and returns nullptr, so only a non-null
    // result may go to Trennen.
    static modbus_t* Verbinden(uint16_t port, int unit) {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        if (ctx == nullptr) return nullptr;
        modbus_set_response_timeout(ctx, 3, 0);
        modbus_set_slave(ctx, unit);
        if (modbus_connect(ctx) != 0) {
            modbus_free(ctx);
            return nullptr;
        }
        return ctx;
    }
    static void Trennen(modbus_t* ctx) {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};

// On unit 99, holding registers 0 to 2 are the mode, the error number and the sequence error
// number. Input registers 4000 and 4001 hold the characters "6.25", high byte first. Writing 1 to
// register 3 makes the start request 5, and two 1s at register 4 set stop causes 0 and 11.
TEST_F(LibmodbusClient, ReadsAndWritesTheSystemUnit) {
    modbus_t* ctx = Verbinden(DatenPort(), 99);
    ASSERT_NE(ctx, nullptr);
    Betriebsart = 1;
    Fehlernummer = 0;
    lAblaufFehlernummer = 517;
    uint16_t werte[3] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 0, 3, werte), 3);
    EXPECT_EQ(werte[0], 1);
    EXPECT_EQ(werte[1], 0);
    EXPECT_EQ(werte[2], 517);
    ASSERT_EQ(modbus_read_input_registers(ctx, 4000, 2, werte), 2);
    EXPECT_EQ(werte[0], ('6' << 8) | '.');
    EXPECT_EQ(werte[1], ('2' << 8) | '5');
    ASSERT_EQ(modbus_write_register(ctx, 3, 1), 1);
    EXPECT_EQ(cAutomatikStartAnforderung.load(), 5);
    const uint16_t zwei[2] = {1, 1};
    ASSERT_EQ(modbus_write_registers(ctx, 4, 2, zwei), 2);
    EXPECT_EQ(MaschinenSteuerblock.abStopUrsache[0].load(), 1);
    EXPECT_EQ(MaschinenSteuerblock.abStopUrsache[11].load(), 1);
    Trennen(ctx);
}

TEST_F(LibmodbusClient, AnUnservedUnitIsAnIllegalDataAddressAndTheConnectionStays) {
    modbus_t* ctx = Verbinden(DatenPort(), 33);
    ASSERT_NE(ctx, nullptr);
    uint16_t wert = 0;
    // libmodbus reports the exception for unit 33 through errno as EMBXILADD. The same context
    // then reads unit 99 without reconnecting.
    EXPECT_EQ(modbus_read_registers(ctx, 0, 1, &wert), -1);
    EXPECT_EQ(errno, EMBXILADD);
    modbus_set_slave(ctx, 99);
    EXPECT_EQ(modbus_read_registers(ctx, 0, 1, &wert), 1);
    Trennen(ctx);
}

TEST_F(LibmodbusClient, SixteenClientsAtOnce) {
    lAblaufFehlernummer = 4242;
    std::atomic<int> fehler{0};
    std::atomic<int> bereit{0};
    std::vector<std::thread> threads;
    // One thread per worker, each making 200 reads of unit 99 and counting every failed or wrong
    // read in fehler.
    for (int i = 0; i < ANZAHL_MODBUS_WORKER; ++i) {
        threads.emplace_back([&] {
            modbus_t* ctx = Verbinden(DatenPort(), 99);
            if (ctx == nullptr) {
                // A failed connect still counts as ready, so the other threads do not wait forever
                // for it.
                ++fehler;
                ++bereit;
                return;
            }
            // All 16 connected before any ends.
            ++bereit;
            while (bereit.load() < ANZAHL_MODBUS_WORKER) std::this_thread::yield();
            for (int n = 0; n < 200; ++n) {
                uint16_t werte[3] = {};
                if (modbus_read_registers(ctx, 0, 3, werte) != 3 || werte[2] != 4242) ++fehler;
            }
            Trennen(ctx);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(fehler.load(), 0);
}

}  // namespace
#endif
