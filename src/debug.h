#pragma once
void debugger_activate();
