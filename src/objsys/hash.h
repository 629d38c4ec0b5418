// String-keyed tables of untyped values.
//
// The table copies its keys and never owns the values. Scans visit entries in
// the table's own order, which nothing may depend on. New code should prefer
// std::unordered_map directly.
#pragma once

#include <string>
#include <unordered_map>

struct hash_table_t {
    std::unordered_map<std::string, void*> entries;
};

struct hash_search_t {
    const hash_table_t* table = nullptr;
    std::unordered_map<std::string, void*>::const_iterator pos;
};

// A new empty table.
hash_table_t* create_hash_table();
// Frees the table (not the values).
void del_hash_table(hash_table_t* table);
// Creates or overwrites the entry.
void add_hash_entry(hash_table_t* table, const char* key, void* value);
// True when the key exists; stores its value when value is not null.
bool get_hash_entry(const hash_table_t* table, const char* key, void** value);
// True when the key existed; removes it, storing its value when asked.
bool del_hash_entry(hash_table_t* table, const char* key, void** value);
// Starts a scan; the table must not change until end_hash_scan.
void begin_hash_scan(const hash_table_t* table, hash_search_t* scan);
// The next entry (key and value stored when asked); false at the end.
bool next_hash_entry(hash_search_t* scan, const char** key, void** value);
// Ends a scan.
void end_hash_scan(hash_search_t* scan);
