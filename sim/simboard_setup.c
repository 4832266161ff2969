// SPDX-License-Identifier: MIT
// simboard-setup DIR [FILE]: writes the board folder DIR from the description
// in FILE, or on standard input (sim/README.md, "Describing a board"). The
// scripts and the Python tests set their boards up through it, once per
// board, so that one writer knows the folder's rules.
#include "sb_setup.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char USAGE[] = "usage: simboard-setup DIR [DESCRIPTION_FILE]\n"
                            "Writes the simulated board's folder DIR (which must exist) from a\n"
                            "description read from the file or from standard input; see\n"
                            "sim/README.md, \"Describing a board\".\n";

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(USAGE, stdout);
        return 0;
    }
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        fputs(USAGE, stderr);
        return 2;
    }
    FILE *in = argc == 3 ? fopen(argv[2], "rb") : stdin;
    if (in == NULL) {
        fprintf(stderr, "simboard-setup: cannot read %s\n", argv[2]);
        return 2;
    }
    size_t size = 0, capacity = 4096;
    char *text = malloc(capacity);
    for (size_t got; text != NULL && (got = fread(text + size, 1, capacity - 1 - size, in)) > 0;) {
        size += got;
        if (size + 1 == capacity) {
            char *more = realloc(text, capacity *= 2);
            if (more == NULL)
                free(text);
            text = more;
        }
    }
    if (text == NULL || ferror(in)) {
        fprintf(stderr, "simboard-setup: cannot read the description\n");
        return 2;
    }
    text[size] = '\0';
    if (strlen(text) != size) {
        fprintf(stderr, "simboard-setup: the description holds a NUL byte\n");
        return 2;
    }
    char error[512];
    if (sb_setup_board(argv[1], text, error, sizeof error) != 0) {
        fprintf(stderr, "simboard-setup: %s\n", error);
        return 2;
    }
    free(text);
    return 0;
}
