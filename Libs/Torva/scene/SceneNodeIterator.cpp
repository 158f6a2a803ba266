#include "scene/SceneNodeIterator.h"

#include <utility>

#include "scene/SceneManager.h"
#include "scene/TorvaSceneNode.h"

SceneNodeIterator::SceneNodeIterator(SceneNodeIterator&& other) noexcept
    : manager_(other.manager_), stack_(std::exchange(other.stack_, nullptr)), kind_(other.kind_) {}

SceneNodeIterator& SceneNodeIterator::operator=(SceneNodeIterator&& other) noexcept {
  if (this != &other) {
    Release();
    manager_ = other.manager_;
    stack_ = std::exchange(other.stack_, nullptr);
    kind_ = other.kind_;
  }
  return *this;
}

void SceneNodeIterator::Borrow() {
  Release();
  stack_ = manager_->AcquireTraversalStack();
}

void SceneNodeIterator::Begin(TorvaSceneNode* start, int32_t kind) {
  Borrow();
  kind_ = kind;
  if (start != nullptr) stack_->nodes.push_back(start);
  if (!WantedOnTop()) Advance();
}

void SceneNodeIterator::End() {
  Borrow();
  kind_ = kAnyKind;
}

void SceneNodeIterator::Advance() {
  if (stack_ == nullptr) return;
  auto& nodes = stack_->nodes;
  do {
    if (nodes.empty()) return;
    TorvaSceneNode* top = nodes.back();
    nodes.pop_back();
    const auto& children = top->GetChildren();
    nodes.insert(nodes.end(), children.begin(), children.end());
  } while (!WantedOnTop());
}

TorvaSceneNode* SceneNodeIterator::Current() const {
  return (stack_ == nullptr || stack_->nodes.empty()) ? nullptr : stack_->nodes.back();
}

bool SceneNodeIterator::NotEqual(const SceneNodeIterator& other) const {
  const size_t mine = stack_ != nullptr ? stack_->nodes.size() : 0;
  const size_t theirs = other.stack_ != nullptr ? other.stack_->nodes.size() : 0;
  return mine != theirs;
}

void SceneNodeIterator::Release() {
  if (stack_ == nullptr) return;
  manager_->ReleaseTraversalStack(stack_);
  stack_ = nullptr;
}

bool SceneNodeIterator::WantedOnTop() const {
  if (kind_ == kAnyKind || stack_ == nullptr || stack_->nodes.empty()) return true;
  return stack_->nodes.back()->GetKind() == kind_;
}
