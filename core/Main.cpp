#include <cstdio>

int main() {
  std::printf("taddo\n");
  return 0;
}
