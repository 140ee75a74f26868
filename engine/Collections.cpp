/*
 * Keeps an ordered list of 32-bit integers in the public vector List, with adding, searching,
 * deleting, sorting and text conversion over it. Every method works directly on List, and ToList
 * hands out that same vector, so changes made through it are the list's changes. Text goes both
 * ways: ToString joins the values with a separator, and GetIntFromString, through ParseInt, splits
 * a text on a separator and converts each piece.
 */
#include "engine/Collections.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "engine/EngineErrors.h"

TIntegerList::TIntegerList(int32_t initVal) : List{initVal} {}

// A null pointer leaves the list empty; otherwise the pointed-to vector is copied.
TIntegerList::TIntegerList(const std::vector<int32_t> *sourceList) {
  if (sourceList) List = *sourceList;
}

TIntegerList::TIntegerList(const std::vector<int32_t> &values) : List(values) {}

TIntegerList::TIntegerList(std::initializer_list<int32_t> values) : List(values) {}

TIntegerList::TIntegerList(const std::string &str) : List(GetIntFromString(str, ',')) {}

void TIntegerList::Add(int32_t val) { List.push_back(val); }

void TIntegerList::AddIfNoExists(int32_t val) {
  if (!Exists(val)) List.push_back(val);
}

void TIntegerList::AddRange(const TIntegerList &source) {
  // Inserting a vector's own range into itself can invalidate the iterators being read once the
  // vector reallocates, so a list added to itself goes through a copy: {1,2} becomes {1,2,1,2}.
  if (&source == this) {
    const std::vector<int32_t> copy = source.List;
    List.insert(List.end(), copy.begin(), copy.end());
    return;
  }
  List.insert(List.end(), source.List.begin(), source.List.end());
}

void TIntegerList::AddRangeIfNoExists(const TIntegerList &source) {
  const std::vector<int32_t> values = source.List;  // source may be this list
  // Each value is checked against the list as it grows, so duplicates inside source are dropped
  // too: {3,3,4} added to an empty list gives {3,4}.
  for (int32_t v : values) AddIfNoExists(v);
}

bool TIntegerList::Exists(int32_t val) const {
  // Linear search, so AddIfNoExists and AddRangeIfNoExists cost one scan per value.
  return std::find(List.begin(), List.end(), val) != List.end();
}

int TIntegerList::Count() const { return static_cast<int>(List.size()); }

int32_t TIntegerList::GetValueByIdx(int idx) const {
  if (idx < 0 || idx >= Count())
    throw ERangeError("Индекс списка вне диапазона (" + std::to_string(idx) + ", элементов " +
                      std::to_string(Count()) + ")");
  return List[static_cast<size_t>(idx)];
}

int32_t TIntegerList::GetMax() const {
  // The scan starts from 0, so an empty list and {-5,-2} both give 0.
  int32_t result = 0;
  for (int32_t v : List) result = std::max(result, v);
  return result;
}

void TIntegerList::DeleteFirst(int32_t val) {
  auto it = std::find(List.begin(), List.end(), val);
  if (it != List.end()) List.erase(it);
}

void TIntegerList::RemoveAll(int32_t val) { DeleteFirst(val); }

void TIntegerList::Clear() { List.clear(); }

void TIntegerList::SortAsc() { std::sort(List.begin(), List.end()); }

void TIntegerList::SortDesc() { std::sort(List.begin(), List.end(), std::greater<int32_t>()); }

std::vector<int32_t> TIntegerList::ToArray() const { return List; }

std::string TIntegerList::ToString(const std::string &separator) const {
  std::string out;
  for (size_t i = 0; i < List.size(); ++i) {
    // The separator goes only between elements: {1,2,3} with ", " gives "1, 2, 3", and an empty
    // list gives an empty text.
    if (i > 0) out += separator;
    out += std::to_string(List[i]);
  }
  return out;
}

namespace {

bool ParseInt(const std::string &text, int32_t &value) {
  // Like the usual integer conversion: leading blanks and a sign are accepted, nothing after the digits.
  const char *first = text.data();
  const char *last = text.data() + text.size();
  while (first != last && (*first == ' ' || *first == '\t')) ++first;
  // std::from_chars takes a leading minus but not a plus, so a plus is stepped over here; a text
  // of only blanks or only a plus fails.
  if (first != last && *first == '+') ++first;
  if (first == last) return false;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // A value outside int32_t makes from_chars report result_out_of_range, which fails the parse.
  return ec == std::errc() && ptr == last;
}

}  // namespace

// "1, 2,x,4" gives {1, 2}, because the failure at "x" stops the parse; an empty piece fails too,
// so "1,,2" gives {1}.
std::vector<int32_t> TIntegerList::GetIntFromString(const std::string &str, char separator) {
  std::vector<int32_t> values;
  size_t from = 0;
  while (true) {
    const size_t at = str.find(separator, from);
    if (at == std::string::npos) break;
    int32_t v = 0;
    if (!ParseInt(str.substr(from, at - from), v)) return values;
    values.push_back(v);
    from = at + 1;
  }
  // The text after the last separator; a trailing separator adds nothing ("1,2," gives {1, 2}),
  // and a last piece that does not parse is just left out.
  if (from < str.size()) {
    int32_t v = 0;
    if (ParseInt(str.substr(from), v)) values.push_back(v);
  }
  return values;
}
