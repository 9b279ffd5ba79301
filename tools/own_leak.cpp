// Leaks a block in this project's own code and ends normally. Run under the
// sanitizer build's LeakSanitizer options (tools/lsan.supp): it must still
// fail, so that the suppressions hide only what they name.
#include <cstdio>

namespace {
int* volatile g_kept = nullptr;
}

int main() {
    g_kept = new int[258];
    g_kept[0] = 1;
    std::printf("%d\n", g_kept[0]);
    g_kept = nullptr;  // the only pointer to the block is gone
    return 0;
}
