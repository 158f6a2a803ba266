#include "levels/bayou/sausageworks/SausageWorksIdle.h"

bool SausageWorksIdle = true;
