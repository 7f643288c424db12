// The command line: long options, single-letter options and the option help.
#pragma once

struct prefs_record;

// Applies the words argv[1] .. argv[argc-1] to current_prefs, in their order.
void parse_cmdline(int argc, char **argv);
// When the words hold a help ("-h", "-help") or version ("-version") request, prints it and
// ends the program as parse_cmdline would, without applying any other word: the program
// asks this before it opens anything of the host's, so such a run opens no display.
void cmdline_help_or_version(int argc, char **argv);
// Applies one letter option; answers 1 when the letter takes an argument, else 0.
int cmdline_letter_option(prefs_record *p, char letter, const char *argument);
void config_print_help();
void config_help_forward();
