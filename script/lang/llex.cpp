#include "script/lang/llex.h"

#include <cstring>

#include "script/lang/lstring.h"

const char *const luaX_tokens[] = {
    "and",    "break", "do",     "else",     "elseif", "end",      "false", "for",     "function",
    "if",     "in",    "local",  "nil",      "not",    "or",       "repeat", "return", "then",
    "true",   "until", "while",  "global",   "handler", "::",      "..",    "...",     "==",
    ">=",     "<=",    "~=",     "<number>", "<name>", "<string>", "<eof>", nullptr};

static_assert(sizeof(luaX_tokens) / sizeof(luaX_tokens[0]) == NUM_TOKENS + 1);

void lex_init_reserved(lua_State *L)
{
    for (int i = 0; i < NUM_RESERVED; i++) {
        StringObject *ts = str_new(L, luaX_tokens[i]);
        str_fix(ts); // reserved words are never collected
        lua_assert(std::strlen(luaX_tokens[i]) + 1 <= TOKEN_LEN);
        ts->wordindex = cast_byte(i + 1);
    }
}
