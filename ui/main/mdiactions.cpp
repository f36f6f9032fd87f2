/*
 * Computes enabled-state changes for a set of action bits without touching an action itself; bits
 * 5 with operation 1 over the full map gives (1, true), (4, true).
 */
#include "ui/main/mdiactions.h"

std::vector<int> AllMDIActionBits() {
  std::vector<int> bits;
  for (int bit = MDIPrint; bit <= MDIPasteTrProgram; bit <<= 1) {
    bits.push_back(bit);
  }
  return bits;
}

std::vector<std::pair<int, bool>> MDIActionChanges(const std::vector<int>& mapBits, int bits, int operation) {
  const bool enable = (operation & 1) != 0;
  const bool single = (operation & 2) != 0;
  std::vector<std::pair<int, bool>> changes;
  for (const int bit : mapBits) {
    if (single ? bit == bits : (bits & bit) != 0) {
      changes.emplace_back(bit, enable);
    }
  }
  return changes;
}
