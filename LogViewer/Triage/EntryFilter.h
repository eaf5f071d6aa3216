#pragma once

namespace HVX::LogViewer::Triage {

// Bits of the type filter: types 0, 1 and 2, and every other type.
enum TypeBits : unsigned { kType0 = 1,
                           kType1 = 2,
                           kType2 = 4,
                           kTypeOther = 8,
                           kAllTypes = 15 };

constexpr unsigned TypeBitOf(int type)
{
    return type == 0 ? kType0 : type == 1 ? kType1
                            : type == 2   ? kType2
                                          : kTypeOther;
}

// Which entries the filters show. They judge whole entries: the caller asks about an entry's
// first line and shows its further lines with it.
struct EntryFilter {
    unsigned types = kAllTypes;
    bool byThread = false; // a thread is chosen
    bool bySearch = false; // filter to the search (a usable one)
    bool excludes = false; // with bySearch: all but the matching entries

    // Whether any entry can be hidden.
    bool Active() const { return bySearch || types != kAllTypes || byThread; }

    // The entry's type, whether its thread is the one chosen and whether it matches the
    // search are asked for only as needed: each may read the entry.
    template <typename Type, typename ThreadMatches, typename SearchMatches>
    bool Shows(Type type, ThreadMatches threadMatches, SearchMatches searchMatches) const
    {
        const bool kept = (types == kAllTypes && !byThread) ||
                          ((TypeBitOf(type()) & types) != 0 && (!byThread || threadMatches()));
        return kept && (!bySearch || searchMatches() != excludes);
    }
};

} // namespace HVX::LogViewer::Triage
