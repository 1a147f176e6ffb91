#include <cstdio>

int main() {
    std::puts("brimtol");
    return 0;
}
