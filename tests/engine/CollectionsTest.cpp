// TIntegerList: construction, parsing, operations and queries.
#include <gtest/gtest.h>

#include <functional>

#include "engine/Collections.h"
#include "engine/EngineErrors.h"

using V = std::vector<int32_t>;

// GetIntFromString reads pieces from the left and stops at the first empty or invalid piece,
// keeping what came before. A trailing separator adds nothing, a value above the int32 range stops
// the parse, and a leading space in a piece is accepted while a trailing one is not, so "1 ,2"
// gives nothing.
TEST(IntegerList, GetIntFromString) {
  struct Case {
    const char *text;
    char sep;
    V values;
  };
  const Case cases[] = {
      {"1,2,3", ',', {1, 2, 3}},
      {"1,2,", ',', {1, 2}},
      {"1,,2", ',', {1}},  // the empty piece stops the parse
      {"", ',', {}},
      {"7", ',', {7}},
      {"-5,+6", ',', {-5, 6}},
      {"1,x,3", ',', {1}},
      {"1,2,x", ',', {1, 2}},  // a bad last piece is dropped too
      {"10;20", ';', {10, 20}},
      {"2147483647,2147483648", ',', {2147483647}},
      {" 1, 2", ',', {1, 2}},
      {"1 ,2", ',', {}},
  };
  for (const Case &c : cases) EXPECT_EQ(TIntegerList::GetIntFromString(c.text, c.sep), c.values) << c.text;
}

// The pointer constructor copies the pointed-to vector and treats nullptr as empty. The string
// constructor parses with a comma separator.
TEST(IntegerList, Constructors) {
  EXPECT_EQ(TIntegerList().ToArray(), V{});
  EXPECT_EQ(TIntegerList(5).ToArray(), V{5});
  const V source{3, 1, 3};
  EXPECT_EQ(TIntegerList(&source).ToArray(), source);
  EXPECT_EQ(TIntegerList(static_cast<const V *>(nullptr)).Count(), 0);
  EXPECT_EQ(TIntegerList(source).ToArray(), source);
  EXPECT_EQ((TIntegerList{4, 5, 6}).ToArray(), (V{4, 5, 6}));
  EXPECT_EQ(TIntegerList(std::string("0,1,2")).ToArray(), (V{0, 1, 2}));
}

TEST(IntegerList, Operations) {
  struct Case {
    const char *what;
    V start;
    std::function<void(TIntegerList &)> op;
    V result;
  };
  // AddRange with the list itself must double it to {1, 2, 1, 2}, so the source has to be read
  // fully before appending.
  const Case cases[] = {
      {"Add", {1}, [](TIntegerList &l) { l.Add(1); }, {1, 1}},
      {"AddIfNoExists present", {1, 2}, [](TIntegerList &l) { l.AddIfNoExists(2); }, {1, 2}},
      {"AddIfNoExists absent", {1, 2}, [](TIntegerList &l) { l.AddIfNoExists(3); }, {1, 2, 3}},
      {"AddRange",
       {1},
       [](TIntegerList &l) {
         // AddRange appends values even when they are already present.
         l.AddRange(TIntegerList{1, 2});
       },
       {1, 1, 2}},
      {"AddRange self", {1, 2}, [](TIntegerList &l) { l.AddRange(l); }, {1, 2, 1, 2}},
      {"AddRangeIfNoExists",
       {1},
       [](TIntegerList &l) {
         // Values already present are skipped, including repeats inside the added list: {2, 1, 2,
         // 3} added to {1} contributes only 2 and 3.
         l.AddRangeIfNoExists(TIntegerList{2, 1, 2, 3});
       },
       {1, 2, 3}},
      {"DeleteFirst", {4, 1, 4}, [](TIntegerList &l) { l.DeleteFirst(4); }, {1, 4}},
      {"DeleteFirst absent", {4, 1}, [](TIntegerList &l) { l.DeleteFirst(9); }, {4, 1}},
      {"RemoveAll", {4, 1, 4}, [](TIntegerList &l) { l.RemoveAll(4); }, {1, 4}},
      {"Clear", {4, 1, 4}, [](TIntegerList &l) { l.Clear(); }, {}},
      {"SortAsc", {3, -1, 2, 3}, [](TIntegerList &l) { l.SortAsc(); }, {-1, 2, 3, 3}},
      {"SortDesc", {3, -1, 2, 3}, [](TIntegerList &l) { l.SortDesc(); }, {3, 3, 2, -1}},
      {"ToList is the list", {1}, [](TIntegerList &l) { l.ToList().push_back(8); }, {1, 8}},
  };
  // Each case starts from a fresh list built from start, so the cases do not affect each other.
  // Count is checked as well as the contents.
  for (const Case &c : cases) {
    TIntegerList l(c.start);
    c.op(l);
    EXPECT_EQ(l.ToArray(), c.result) << c.what;
    EXPECT_EQ(l.Count(), static_cast<int>(c.result.size())) << c.what;
  }
}

TEST(IntegerList, Queries) {
  const TIntegerList l{5, 7, -2};
  EXPECT_TRUE(l.Exists(7));
  EXPECT_FALSE(l.Exists(8));
  // GetValueByIdx throws ERangeError for any index below 0 or at least Count, including index 0 of
  // an empty list.
  EXPECT_EQ(l.GetValueByIdx(0), 5);
  EXPECT_EQ(l.GetValueByIdx(2), -2);
  EXPECT_THROW(l.GetValueByIdx(3), ERangeError);
  EXPECT_THROW(l.GetValueByIdx(-1), ERangeError);
  EXPECT_THROW(TIntegerList().GetValueByIdx(0), ERangeError);

  EXPECT_EQ(l.GetMax(), 7);
  // The maximum of an all-negative or empty list is expected to be 0, not the largest element.
  EXPECT_EQ((TIntegerList{-3, -1}).GetMax(), 0);
  EXPECT_EQ(TIntegerList().GetMax(), 0);

  // ToString joins with the given separator and adds none after the last value.
  EXPECT_EQ((TIntegerList{5, 7}).ToString(","), "5,7");
  EXPECT_EQ((TIntegerList{5, 7, -1}).ToString(", "), "5, 7, -1");
  EXPECT_EQ(TIntegerList().ToString(","), "");
  EXPECT_EQ(TIntegerList(9).ToString(","), "9");
}
