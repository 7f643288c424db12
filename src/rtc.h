// The battery-backed clock at 0xDC0000.
#pragma once

struct mem_bank;
extern mem_bank rtc_bank;
