// The host's configuration targets: "ppc." (host timing) and "amiga." (the host itself).
// Entry points: tb_parse_option, tb_save_options and tb_default_options, host_parse_option,
// host_save_options and host_default_options.
#include "host_options.h"

#include "cfgfile.h"
#include "options.h"

void tb_default_options(prefs_record *p)
{
    p->use_tbc = 1;
}

static const char USE_TBC[] = "use_tbc";

void tb_save_options(FILE *f, const prefs_record *p)
{
    config_write_line(f, "ppc.%s=%s\n", USE_TBC, p->use_tbc ? "yes" : "no");
}

int tb_parse_option(prefs_record *p, const char *name, const char *value)
{
    return config_parse_yesno(name, value, USE_TBC, &p->use_tbc);
}

// The "amiga" target's own keys are parsed by the configuration reader; the host adds none.
void host_default_options(prefs_record *) {}

void host_save_options(FILE *, const prefs_record *) {}

int host_parse_option(prefs_record *, const char *, const char *)
{
    return 0;
}
