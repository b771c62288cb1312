#include "exec/blocks.h"

#include <algorithm>

#include "core/runtime.h"

namespace carrier {

BlockCache::BlockCache() = default;
BlockCache::~BlockCache() = default;

uint64_t BlockCache::codeVersion(const Runtime& rt) {
  return rt.code.version();
}

Block& BlockCache::translateAt(Runtime& rt, CodePosition position) {
  uint64_t page = static_cast<uint64_t>(position) >> kPageBits;
  if (page >= pages_.size()) pages_.resize(page + 1);
  if (pages_[page] == nullptr) {
    pages_[page] = std::make_unique<Page>();
    pages_[page]->fill(nullptr);
  }
  std::unique_ptr<Block> block = translateBlock(rt, position);
  Block* made = block.get();
  blocks_.push_back(std::move(block));
  (*pages_[page])[position & kPageMask] = made;
  ++translated_;
  return *made;
}

void BlockCache::dropAll(Runtime& rt) {
  pages_.clear();
  for (std::unique_ptr<Block>& block : blocks_) {
    if (block->pins > 0) {
      block->retired = true;
      retired_.push_back(std::move(block));
    }
  }
  blocks_.clear();
  version_ = codeVersion(rt);
}

void BlockCache::release(Block& block) {
  auto found =
      std::find_if(retired_.begin(), retired_.end(),
                   [&](const std::unique_ptr<Block>& held) { return held.get() == &block; });
  if (found != retired_.end()) retired_.erase(found);
}

}  // namespace carrier
