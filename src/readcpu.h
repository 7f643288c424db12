// Instruction definitions and their expansion into the 65,536-entry decoded table.
#pragma once
