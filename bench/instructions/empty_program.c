// SPDX-License-Identifier: MIT
// A C program that does nothing: run with and without the simulated board
// preloaded, bench/count-instructions.sh counts what loading the board
// costs a program, to leave it out of the program's count.
int main(void)
{
    return 0;
}
