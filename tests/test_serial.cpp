// The serial port: SERPER timing and its message, the transmit path through SERDATR and TBE.
// The port is never reset, so each test first lets any word still in it leave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "custom.h"
#include "line_handler.h"
#include "newcpu.h"
#include "options.h"
#include "serial.h"
#include "support.h"

namespace {

class Serial : public ::testing::Test {
protected:
    void SetUp() override
    {
        current_prefs.serial_direct = 0;
        beam.cck_per_line = 227;
        serper_write(1);   // one line per word
        for (int i = 0; i < 4; i++)
            serial_hsync();
        irq_dma.intreq = 0;
    }
    static void lines(int n)
    {
        for (int i = 0; i < n; i++)
            serial_hsync();
    }
};

TEST_F(Serial, PeriodMessageAndLinesPerWord)
{
    struct Case {
        uint16_t serper;
        uint32_t line_length;
        const char *message;
        int lines;
    } cases[] = {
        {372, 227, "SERIAL: period=372, baud=9600, hsyncs=16 PC=", 16},
        {0, 227, "SERIAL: period=13, baud=256000, hsyncs=1 PC=", 1},
        {12, 227, "SERIAL: period=13, baud=256000, hsyncs=1 PC=", 1},
        {185, 227, "SERIAL: period=185, baud=19200, hsyncs=8 PC=", 8},
        {372, 454, "SERIAL: period=372, baud=9600, hsyncs=8 PC=", 8},
        {0x8000 | 30, 227, "SERIAL: period=30, baud=115200, hsyncs=1 PC=", 1},
        {0x7FFF, 227, "SERIAL: period=32767, baud=110, hsyncs=1443 PC=", 1443},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        serper_write(0xFFFF);   // a different value first, so the case's write is a change
        lines(2000);
        beam.cck_per_line = c.line_length;
        LogCapture log;
        serper_write(c.serper);
        std::string text = log.text();
        EXPECT_EQ(text.find(c.message), text.find("SERIAL: period"));
        EXPECT_NE(text.find(c.message), std::string::npos);
        // A word written now leaves the shift register after the given number of lines.
        irq_dma.intreq = 0;
        serdat_write(0x1FF);
        lines(c.lines - 1);
        EXPECT_EQ(serdatr_read() & 0x1000, 0) << "still sending";
        lines(1);
        EXPECT_EQ(serdatr_read() & 0x1000, 0x1000);
        beam.cck_per_line = 227;
    }
}

TEST_F(Serial, SameValueLogsOnceAndNineBitModeOnce)
{
    LogCapture log;
    serper_write(372);
    serper_write(372);
    serper_write(0x8000 | 372);
    serper_write(372);
    serper_write(0x8000 | 100);
    std::string text = log.text();
    size_t count = 0;
    for (size_t at = text.find("SERIAL: period"); at != std::string::npos; at = text.find("SERIAL: period", at + 1))
        count++;
    EXPECT_EQ(count, 4u);
    // The nine-bit message appears at most once in a whole run.
    size_t first = text.find("SERIAL: program uses 9bit mode PC=");
    if (first != std::string::npos) {
        EXPECT_EQ(text.find("SERIAL: program uses", first + 1), std::string::npos);
    }
}

TEST_F(Serial, TwoWordsInARow)
{
    serper_write(372);   // 16 lines per word
    EXPECT_EQ(serdatr_read(), 0x3000);
    serdat_write(0x0141);
    EXPECT_EQ(irq_dma.intreq, 0x0001);   // the first word moves on at once
    EXPECT_EQ(serdatr_read(), 0x2000);
    irq_dma.intreq = 0;
    serdat_write(0x0142);
    EXPECT_EQ(irq_dma.intreq, 0);
    EXPECT_EQ(serdatr_read(), 0x0000);
    lines(15);
    EXPECT_EQ(serdatr_read(), 0x0000);
    EXPECT_EQ(irq_dma.intreq, 0);
    lines(1);
    EXPECT_EQ(serdatr_read(), 0x2000);
    EXPECT_EQ(irq_dma.intreq, 0x0001);
    lines(16);
    EXPECT_EQ(serdatr_read(), 0x3000);
    EXPECT_EQ(serial_last_serdat(), 0x0142);
    EXPECT_EQ(serial_last_serper(), 372);
}

TEST_F(Serial, EmptyWordSendsNothing)
{
    serdat_write(0x0000);
    serdat_write(0xFC00);   // no data bits and no stop bit
    EXPECT_EQ(irq_dma.intreq, 0);
    EXPECT_EQ(serdatr_read(), 0x3000);
    serial_check_rbf();   // nothing is ever received
    EXPECT_EQ(irq_dma.intreq, 0);
}

TEST_F(Serial, DirectModeSendsOneWordPerLine)
{
    current_prefs.serial_direct = 1;
    LogCapture log;
    serper_write(372);
    EXPECT_NE(log.text().find("hsyncs=16 "), std::string::npos);   // the message shows the paced value
    serdat_write(0x0141);
    lines(1);
    EXPECT_EQ(serdatr_read(), 0x3000);
    current_prefs.serial_direct = 0;
}

} // namespace

// A port that no SERPER write ever reached still sends: each word takes one line. The check
// runs in a freshly started copy of the test program, whose port is as at program start.
TEST(SerialAtStart, WordsLeaveBeforeAnySerperWrite)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            serdat_write(0x0141);
            serdat_write(0x0142);
            bool waiting = serdatr_read() == 0x0000;
            serial_hsync();
            bool second_sent = serdatr_read() == 0x2000;
            serial_hsync();
            bool idle = serdatr_read() == 0x3000;
            // SERPER 0 equals the value at start, so it changes nothing and keeps one line.
            serper_write(0);
            serdat_write(0x0143);
            serial_hsync();
            std::_Exit(waiting && second_sent && idle && serdatr_read() == 0x3000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
