/*
 * Backs the string-keyed table with an unordered_map. Lookups and removals copy the found value
 * out only when they are given a place to store it. A scan keeps its table and iterator in
 * hash_search_t, and next_hash_entry hands back one entry per call.
 */
#include "objsys/hash.h"

hash_table_t* create_hash_table() { return new hash_table_t(); }
void del_hash_table(hash_table_t* table) { delete table; }
// operator[] adds the key when it is absent; a duplicate key overwrites the old pointer without
// freeing what it pointed to.
void add_hash_entry(hash_table_t* table, const char* key, void* value) { table->entries[key] = value; }

bool get_hash_entry(const hash_table_t* table, const char* key, void** value)
{
    auto it = table->entries.find(key);
    if (it == table->entries.end()) return false;
    if (value) *value = it->second;
    return true;
}

bool del_hash_entry(hash_table_t* table, const char* key, void** value)
{
    auto it = table->entries.find(key);
    if (it == table->entries.end()) return false;
    if (value) *value = it->second;
    table->entries.erase(it);
    return true;
}

void begin_hash_scan(const hash_table_t* table, hash_search_t* scan)
{
    scan->table = table;
    scan->pos = table->entries.begin();
}

bool next_hash_entry(hash_search_t* scan, const char** key, void** value)
{
    if (scan->pos == scan->table->entries.end()) return false;
    // The key points into the map's own string, so it stays valid only while that entry is in the
    // table.
    if (key) *key = scan->pos->first.c_str();
    if (value) *value = scan->pos->second;
    ++scan->pos;
    return true;
}

void end_hash_scan(hash_search_t* scan) { scan->table = nullptr; }
