// The index of records by handle (see HandleTable in wm_internal.h).
#include "platform/wm/wm_internal.h"

using namespace wm;

namespace {

using Entry = std::pair<uintptr_t, void*>;

// Binary search, so entries must be sorted by handle. Among 2, 5 and 9, key 6 lands on 9: callers
// still compare handles.
auto Position(const std::vector<Entry>& entries, uintptr_t handle) {
  return std::lower_bound(entries.begin(), entries.end(), handle,
                          [](const Entry& entry, uintptr_t key) { return entry.first < key; });
}

}  // namespace

void* wm::HandleIndex::Find(uintptr_t handle) const {
  // The last hit is only a hint that Take and Clear leave stale, hence the bound and handle
  // checks.
  if (last < entries.size() && entries[last].first == handle) return entries[last].second;
  auto at = Position(entries, handle);
  if (at == entries.end() || at->first != handle) return nullptr;
  last = static_cast<size_t>(at - entries.begin());
  return at->second;
}

void wm::HandleIndex::Add(uintptr_t handle, void* record) {
  // Nothing sorts here: handles must arrive in ascending order.
  entries.push_back(Entry{handle, record});
}

void* wm::HandleIndex::Take(uintptr_t handle) {
  auto at = Position(entries, handle);
  if (at == entries.end() || at->first != handle) return nullptr;
  void* record = at->second;
  entries.erase(at);
  return record;
}

void wm::HandleIndex::Clear(void (*destroy)(void* record)) {
  // The callback must not add or take entries, which would invalidate this loop.
  for (const Entry& entry : entries) destroy(entry.second);
  entries.clear();
}
