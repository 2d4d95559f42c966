/* The floor of one process start: a program that does nothing. */
int main(void) {
    return 0;
}
