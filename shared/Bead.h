#pragma once

// The bead nodes, one type per size. Each size is one clone group: every live
// bead of a size is drawn with the pose of one animated leader.

#include "objects/Clone.h"

class Bead : public Clone {
 public:
  Bead();
};

class Bead2 : public Clone {
 public:
  Bead2();
};

class Bead3 : public Clone {
 public:
  Bead3();
};
