// The floppy drives as the CIAs and the disk registers see them: empty double-density drives
// whose select, motor, side, direction and step lines follow CIA-B port B, and a disk
// controller whose registers store and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "custom.h"
#include "disk.h"
#include "host_ui.h"
#include "kyt_run.h"
#include "options.h"
#include "savestate.h"
#include "support.h"

namespace {

// CIA-B port B with every line high (inactive), and with drive n selected.
constexpr uint8_t PRB_IDLE = 0xFF;
// DMACON with disk DMA and the master switch on.
constexpr uint16_t DMA_DISK_ON = 0x0210;
constexpr uint8_t select_drive(int n, uint8_t prb = PRB_IDLE)
{
    return static_cast<uint8_t>(prb & ~(DISK_PRB_SEL0 << n));
}

class Floppy : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&current_prefs, 0, sizeof current_prefs);
        // DF0 and DF1 present, DF2 and DF3 absent (the default drive set).
        current_prefs.floppy_type[2] = current_prefs.floppy_type[3] = -1;
        state_mode = STATE_MODE_IDLE;
        irq_dma.dmacon = DMA_DISK_ON;
        LogCapture quiet;
        disk_startup();
    }
    // The drive as the status record shows it after the floppy frame work.
    static const ui_drive_status &shown(int n)
    {
        disk_frame_tick();
        return ui_status.drive[n];
    }
    // One step pulse on the drives that prb selects, in the direction it gives.
    static void step(uint8_t prb)
    {
        disk_prb_write(prb);
        disk_prb_write(static_cast<uint8_t>(prb & ~DISK_PRB_STEP));
        disk_prb_write(prb);
    }
};

TEST_F(Floppy, StatusLinesOfTheSelectedDrives)
{
    const uint8_t inwards = static_cast<uint8_t>(select_drive(0) & ~DISK_PRB_DIR);
    struct Case {
        const char *what;
        uint8_t prb;
        int steps_in;   // steps of DF0 towards the centre before the read
        uint8_t status;
    } cases[] = {
        {"no drive selected", PRB_IDLE, 0, 0x3C},
        {"DF0 on track 0: changed, ready, track 0", select_drive(0), 0, 0x08},
        {"DF0 off track 0", select_drive(0), 2, 0x18},
        {"DF1 present", select_drive(1), 0, 0x08},
        {"DF2 has no drive", select_drive(2), 0, 0x3C},
        {"DF3 has no drive", select_drive(3), 0, 0x3C},
        {"DF0 and DF2 together", select_drive(2, select_drive(0)), 0, 0x08},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        disk_startup();
        for (int i = 0; i < c.steps_in; i++)
            step(inwards);
        disk_prb_write(c.prb);
        EXPECT_EQ(disk_cia_status(), c.status);
        EXPECT_EQ(disk_cia_status() & ~DISK_STATUS_LINES, 0);
    }
}

TEST_F(Floppy, StepPulsesMoveTheSelectedHeadWithinTheDisk)
{
    const uint8_t df0_in = static_cast<uint8_t>(select_drive(0) & ~DISK_PRB_DIR);
    const uint8_t df0_out = select_drive(0);
    for (int i = 0; i < 3; i++)
        step(df0_in);
    EXPECT_EQ(shown(0).track, 3);
    step(df0_out);
    EXPECT_EQ(shown(0).track, 2);
    EXPECT_EQ(shown(1).track, 0) << "an unselected drive does not step";

    // Holding the step line low is one pulse, not one per write.
    disk_prb_write(static_cast<uint8_t>(df0_in & ~DISK_PRB_STEP));
    disk_prb_write(static_cast<uint8_t>(df0_in & ~DISK_PRB_STEP));
    EXPECT_EQ(shown(0).track, 3);

    for (int i = 0; i < 10; i++)
        step(df0_out);
    EXPECT_EQ(shown(0).track, 0) << "the head stops at track 0";
    for (int i = 0; i < 100; i++)
        step(df0_in);
    EXPECT_EQ(shown(0).track, DISK_LAST_TRACK);
}

TEST_F(Floppy, MotorIsLatchedWhenTheDriveIsSelectedAndLightsItsLamp)
{
    const uint8_t motor_on = static_cast<uint8_t>(PRB_IDLE & ~DISK_PRB_MTR);
    disk_prb_write(motor_on);                 // motor line low, nothing selected yet
    EXPECT_EQ(shown(1).motor, 0);
    disk_prb_write(select_drive(1, motor_on));
    EXPECT_EQ(shown(1).motor, 1);
    EXPECT_EQ(disk_led_bits() & 0x1E, 1u << 2);
    disk_prb_write(PRB_IDLE);                 // deselect, motor line high
    EXPECT_EQ(shown(1).motor, 1) << "the latch holds while the drive is not selected";
    disk_prb_write(select_drive(1, motor_on));
    disk_prb_write(select_drive(1));          // stays selected: no new latch
    EXPECT_EQ(shown(1).motor, 1);
    disk_prb_write(PRB_IDLE);
    disk_prb_write(select_drive(1));          // selected with the motor line high
    EXPECT_EQ(shown(1).motor, 0);
    EXPECT_EQ(disk_led_bits() & 0x1E, 0u);

    disk_prb_write(select_drive(3, motor_on));
    EXPECT_EQ(disk_led_bits() & 0x1E, 0u) << "an absent drive has no motor";
}

TEST_F(Floppy, FrameWorkShowsTheDrivesInTheStatusRecord)
{
    const uint8_t df0_in = static_cast<uint8_t>(select_drive(0) & ~DISK_PRB_DIR & ~DISK_PRB_MTR);
    step(df0_in);
    step(df0_in);
    disk_frame_tick();
    EXPECT_EQ(ui_status.drive[0].motor, 1);
    EXPECT_EQ(ui_status.drive[0].track, 2);
    EXPECT_EQ(ui_status.drive[0].disabled, 0);
    EXPECT_EQ(ui_status.drive[1].motor, 0);
    EXPECT_EQ(ui_status.drive[2].disabled, 1);
    EXPECT_EQ(ui_status.drive[3].disabled, 1);
}

TEST_F(Floppy, ResetStopsTheMotorsUnlessAStateIsBeingRestored)
{
    disk_prb_write(select_drive(0, static_cast<uint8_t>(PRB_IDLE & ~DISK_PRB_MTR)));
    disk_dskpth_write(0x0001);
    state_mode = STATE_MODE_RESTORING;
    disk_reset_all();
    EXPECT_EQ(shown(0).motor, 1);
    state_mode = STATE_MODE_IDLE;
    disk_reset_all();
    EXPECT_EQ(shown(0).motor, 0);
    EXPECT_EQ(disk_led_bits() & 0x1E, 0u);
    uint32_t ptr;
    uint16_t len, sync, bytr;
    disk_get_dma_regs(&ptr, &len, &sync, &bytr);
    EXPECT_EQ(ptr, 0u);
}

TEST_F(Floppy, DiskRegistersStoreAndReadBack)
{
    uint32_t ptr;
    uint16_t len, sync, bytr;
    disk_dskpth_write(0x0007);
    disk_dskptl_write(0x1235);
    disk_dsksync_write(10, 0x4489);
    disk_get_dma_regs(&ptr, &len, &sync, &bytr);
    EXPECT_EQ(ptr, 0x00071234u) << "the pointer is even";
    EXPECT_EQ(sync, 0x4489);

    // DMA runs only after two consecutive writes with bit 15.
    struct Step {
        uint16_t dsklen;
        uint16_t dskbytr;
    } steps[] = {
        {0x8010, 0x0000},
        {0x8010, DSKBYTR_DMAON},
        {0x0000, 0x0000},
        {0xC020, 0x0000},
        {0xC020, DSKBYTR_DMAON | DSKBYTR_DISKWRITE},
        {0x8030, DSKBYTR_DMAON},
        {0x4000, 0x0000},
    };
    for (const Step &s : steps) {
        disk_dsklen_write(s.dsklen, 0);
        EXPECT_EQ(disk_dskbytr_read(0), s.dskbytr) << std::hex << s.dsklen;
        disk_get_dma_regs(&ptr, &len, &sync, &bytr);
        EXPECT_EQ(len, s.dsklen);
        EXPECT_EQ(bytr, s.dskbytr);
    }

    // The register shows the DMA on only while DMACON enables disk DMA and DMA at all; the
    // controller keeps its state meanwhile.
    disk_dsklen_write(0x8001, 0);
    disk_dsklen_write(0x8001, 0);
    const uint16_t dmacons[][2] = {{0x0000, 0}, {0x0010, 0}, {0x0200, 0}, {0x0210, DSKBYTR_DMAON},
                                   {0x7FFF, DSKBYTR_DMAON}};
    for (const auto &d : dmacons) {
        irq_dma.dmacon = d[0];
        EXPECT_EQ(disk_dskbytr_read(0), d[1]) << std::hex << d[0];
        disk_get_dma_regs(&ptr, &len, &sync, &bytr);
        EXPECT_EQ(bytr, DSKBYTR_DMAON);
    }
}

TEST_F(Floppy, StateRoundTripOfTheDmaRegisters)
{
    struct Case {
        uint32_t pointer;
        uint16_t dsklen;
        uint16_t dskbytr;
    } cases[] = {
        {0x00000000, 0x0000, 0x0000},
        {0x0007FFFE, 0x8123, DSKBYTR_DMAON | 0x00A5},
        {0x001F0000, 0xC400, DSKBYTR_DMAON | DSKBYTR_DISKWRITE},
        {0x00012340, 0x0400, DSKBYTR_WORDEQUAL | 0x0044},
    };
    for (const Case &c : cases) {
        disk_dsksync_write(-1, 0x1234);
        disk_set_dma_regs(c.pointer, c.dsklen, c.dskbytr);
        uint32_t ptr;
        uint16_t len, sync, bytr;
        disk_get_dma_regs(&ptr, &len, &sync, &bytr);
        EXPECT_EQ(ptr, c.pointer);
        EXPECT_EQ(len, c.dsklen);
        EXPECT_EQ(sync, 0x1234);
        EXPECT_EQ(bytr, c.dskbytr);
        EXPECT_EQ(disk_dskbytr_read(0), c.dskbytr);
    }
}

TEST_F(Floppy, ReadingDskbytrTakesTheByte)
{
    disk_set_dma_regs(0, 0, DSKBYTR_DSKBYT | 0x55);
    EXPECT_EQ(disk_dskbytr_read(0), DSKBYTR_DSKBYT | 0x55);
    EXPECT_EQ(disk_dskbytr_read(0), 0x55);
}

TEST_F(Floppy, DiskDataWritesAreIgnoredWithABoundedWarning)
{
    LogCapture log;
    for (int i = 0; i < 20; i++)
        disk_dskdat_write(0xAAAA);
    std::string text = log.text();
    size_t lines = 0;
    for (size_t at = text.find("DSKDAT"); at != std::string::npos; at = text.find("DSKDAT", at + 1))
        lines++;
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 5u);
}

TEST_F(Floppy, AConfiguredImageIsReportedOnceAsNotPartOfThisBuild)
{
    std::strcpy(current_prefs.floppy[1], "Workbench.adf");
    LogCapture log;
    disk_startup();
    disk_reset_all();
    disk_frame_tick();
    EXPECT_EQ(log.text(),
              "DF1: Workbench.adf not inserted: floppy disk images are not part of this build\n");
    EXPECT_EQ(disk_cia_status() & DISK_CHNG, DISK_CHNG) << "no drive selected";
    disk_prb_write(select_drive(1));
    EXPECT_EQ(disk_cia_status() & DISK_CHNG, 0) << "the drive stays empty";
}

TEST_F(Floppy, EjectLogsTheDrive)
{
    LogCapture log;
    disk_eject_drive(2);
    disk_eject_drive(4);
    disk_eject_drive(-1);
    EXPECT_EQ(log.text(), "eject drive 2\n");
}

// The whole program: a drive's image named in the options file is reported once per run.
TEST(FloppyInTheMachine, AnImageNamedInTheConfigurationIsReportedOnce)
{
    KytRun r = run_kyt({"-s", "use_gui=no"}, {{".kytrc", "floppy1=Games.adf\n"}});
    const std::string line =
        "DF1: Games.adf not inserted: floppy disk images are not part of this build\n";
    size_t at = r.log.find(line);
    ASSERT_NE(at, std::string::npos) << r.log;
    EXPECT_EQ(r.log.find(line, at + 1), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("DF0:"), std::string::npos) << r.log;
}

} // namespace
