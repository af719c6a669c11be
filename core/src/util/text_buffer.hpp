// Growing a text buffer that has a known upper size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace veltrane::util {

// Makes room for `need` bytes in `s`, growing its buffer by doubling but never past `cap` (the most
// the text can ever hold). std::string's own growth may double past any bound, reserve included,
// so a larger buffer is built and the text moved into it.
inline void reserve_capped(std::string& s, std::size_t need, std::size_t cap) {
    if (need <= s.capacity()) return;
    std::string bigger;
    bigger.reserve(std::max(need, std::min(cap, s.capacity() > cap / 2 ? cap : 2 * s.capacity())));
    bigger.append(s);
    s.swap(bigger);
}

}  // namespace veltrane::util
