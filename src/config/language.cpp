#include "config/language.h"

#include "core/error_util.h"
#include "config/game_config.h"

#include <cstring>
#include <strings.h>

const char* const language_names[NUM_LANGUAGES] = {"english", "french", "italian", "german", "spanish"};

namespace {
language_t g_current_language = LANGUAGE_ENGLISH;
}

int find_language_exact(const char* name)
{
    if (!name) return -1;
    for (int i = 0; i < NUM_LANGUAGES; ++i)
        if (std::strcmp(name, language_names[i]) == 0) return i;
    return -1;
}

int find_language_nocase(const char* name)
{
    if (!name) return -1;
    for (int i = 0; i < NUM_LANGUAGES; ++i)
        if (strcasecmp(name, language_names[i]) == 0) return i;
    return -1;
}

void set_language()
{
    const char* name = getparam_language();
    int index = find_language_nocase(name);
    if (index < 0) {
        print_warning(10, "Unknown language %s", name ? name : "");
        index = LANGUAGE_ENGLISH;
    }
    g_current_language = static_cast<language_t>(index);
}

language_t get_current_language() { return g_current_language; }
