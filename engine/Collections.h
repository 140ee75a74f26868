// TIntegerList: an ordered list of integer ids (insertion order, duplicates allowed).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TIntegerList {
public:
  TIntegerList() = default;
  explicit TIntegerList(int32_t initVal);
  explicit TIntegerList(const std::vector<int32_t> *sourceList);  // none when sourceList is null
  explicit TIntegerList(const std::vector<int32_t> &values);
  TIntegerList(std::initializer_list<int32_t> values);
  explicit TIntegerList(const std::string &str);  // GetIntFromString(str, ',')

  void Add(int32_t val);
  void AddIfNoExists(int32_t val);
  void AddRange(const TIntegerList &source);
  void AddRangeIfNoExists(const TIntegerList &source);
  bool Exists(int32_t val) const;
  int Count() const;
  // Throws ERangeError for an index outside the list.
  int32_t GetValueByIdx(int idx) const;
  // The largest element, never below 0.
  int32_t GetMax() const;
  void DeleteFirst(int32_t val);
  // Removes only the first element equal to val, exactly as DeleteFirst does. The name is the documented
  // one (engine/README.md, "Spellings kept on purpose").
  void RemoveAll(int32_t val);
  void Clear();
  void SortAsc();
  void SortDesc();
  std::vector<int32_t> ToArray() const;
  std::vector<int32_t> &ToList() { return List; }  // the internal list itself
  const std::vector<int32_t> &ToList() const { return List; }
  std::string ToString(const std::string &separator) const;

  // Decimal integers between separators (leading blanks and a sign allowed); a conversion failure
  // ends the parse and the values collected so far are returned. Independent of the C locale.
  static std::vector<int32_t> GetIntFromString(const std::string &str, char separator);

  std::vector<int32_t> List;
};
