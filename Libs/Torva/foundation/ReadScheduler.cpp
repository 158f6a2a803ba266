#include "foundation/ReadScheduler.h"

ReadScheduler::ReadScheduler() : hardDisk_("Hard Disk", 8), dvdDrive_("DVD Drive", 4) {}

ReadScheduler::~ReadScheduler() = default;

void ReadScheduler::Update() {
  hardDisk_.Update();
  dvdDrive_.Update();
}
