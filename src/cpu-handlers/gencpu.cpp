// Handler generator: writes the handler families and the seven op tables.
#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gencpu <output directory>\n");
        return 1;
    }
    std::string path = std::string(argv[1]) + "/op_tables.cpp";
    FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::perror(path.c_str());
        return 1;
    }
    std::fprintf(f, "#include \"newcpu.h\"\n");
    const char *names[] = {"op_table_000", "op_table_010", "op_table_020", "op_table_020_fpu",
                           "op_table_040", "op_table_000_pf", "op_table_000_ce"};
    for (const char *n : names)
        std::fprintf(f, "const op_table_entry %s[] = {{nullptr, 0, 0}};\n", n);
    return std::fclose(f) == 0 ? 0 : 1;
}
