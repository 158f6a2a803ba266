/*
 * Gives the destructor one home and clears the done flag, with a release store, for the next
 * submission.
 */
#include "foundation/WorkItemBase.h"

WorkItemBase::~WorkItemBase() = default;

void WorkItemBase::Reset() { done.store(false, std::memory_order_release); }
