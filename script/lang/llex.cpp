/*
 * Turns a chunk's bytes, pulled block by block from a reader callback, into tokens. The stream
 * functions track the unread part of the current block; the lexer above them holds one character
 * in ls->current, already taken from the stream but not yet part of a token. lex_next and
 * lex_lookahead both go through scan, which gathers text in the shared ls->buff and turns it into
 * strings or numbers. Reserved words must be registered before names are scanned, and
 * lex_set_input must run, and ls->fs be set, before the first token that makes a string. Errors
 * leave by a throw, not by a result.
 */
#include "script/lang/llex.h"

#include <cctype>
#include <clocale>
#include <cstring>

#include "script/lang/ldo.h"
#include "script/lang/lparser.h"
#include "script/lang/lstring.h"
#include "script/lang/ltable.h"

// Indexed by token code minus FIRST_RESERVED, so the order must match the token codes. The first
// NUM_RESERVED entries are also the spellings that lex_init_reserved registers.
const char *const luaX_tokens[] = {
    "and",    "break", "do",     "else",     "elseif", "end",      "false", "for",     "function",
    "if",     "in",    "local",  "nil",      "not",    "or",       "repeat", "return", "then",
    "true",   "until", "while",  "global",   "handler", "::",      "..",    "...",     "==",
    ">=",     "<=",    "~=",     "<number>", "<name>", "<string>", "<eof>", nullptr};

// The extra entry is the closing nullptr. This catches a missing or surplus text, but not two
// texts in the wrong order.
static_assert(sizeof(luaX_tokens) / sizeof(luaX_tokens[0]) == NUM_TOKENS + 1);

void lex_init_reserved(lua_State *L)
{
    for (int i = 0; i < NUM_RESERVED; i++) {
        StringObject *ts = str_new(L, luaX_tokens[i]);
        str_fix(ts); // reserved words are never collected
        lua_assert(std::strlen(luaX_tokens[i]) + 1 <= TOKEN_LEN);
        // Stored one higher than the index because 0 marks an ordinary name. "and" at index 0 gets
        // 1, and scan turns that back into 1 - 1 + FIRST_RESERVED. This relies on str_new giving
        // back the same object for the same text.
        ts->wordindex = cast_byte(i + 1);
    }
}

// ---- input streams ----

void stream_init(lua_State *L, InputStream *z, lua_Reader reader, void *data)
{
    z->L = L;
    z->reader = reader;
    z->data = data;
    // With no unread bytes, the first access has to call the reader; nothing is read here.
    z->n = 0;
    z->p = nullptr;
}

// Fetches the next block and consumes its first byte as the result: a block of 5 bytes leaves n at
// 4 and p on the second byte. A null or empty block means the end of input. Bytes are returned as
// unsigned char, so that high ones do not turn negative.
int stream_fill(InputStream *z)
{
    size_t size;
    const char *block = z->reader(z->L, z->data, &size);
    if (block == nullptr || size == 0) {
        z->n = 0;
        return EOZ;
    }
    // A block larger than the unread count can express is not something the
    // 32-bit counter may silently truncate.
    lua_assert(size <= 0xFFFFFFFFu);
    z->n = static_cast<lu_int32>(size - 1);
    z->p = block;
    return static_cast<unsigned char>(*z->p++);
}

// Shows the next byte without consuming it. stream_fill has already stepped past the byte it
// returns, so that step is undone: after a 5-byte block n goes from 4 back to 5.
int stream_peek(InputStream *z)
{
    if (z->n == 0) {
        if (stream_fill(z) == EOZ)
            return EOZ;
        z->n++; // the filled byte stays unread
        z->p--;
    }
    return static_cast<unsigned char>(*z->p);
}

// Copies n bytes across block borders and answers how many are missing, so 0 means success. Asked
// for 10 with blocks of 4 and 3 before the end, it copies 7 and answers 3.
size_t stream_read(InputStream *z, void *b, size_t n)
{
    char *out = static_cast<char *>(b);
    while (n > 0) {
        if (stream_peek(z) == EOZ)
            return n;
        // At most the rest of this block; the next round's peek brings in another one.
        size_t m = n <= z->n ? n : z->n;
        std::memcpy(out, z->p, m);
        z->n -= static_cast<lu_int32>(m);
        z->p += m;
        out += m;
        n -= m;
    }
    return 0;
}

// ---- the lexer ----

// Chunk ids in messages are cut to this many bytes (terminator included).
static constexpr size_t MAXSRC = 80;
// The line number that may not be reached.
static constexpr int MAX_LINES = MAX_INT;
// The buffer capacity beyond which a token is refused.
static constexpr size_t MAX_TOKEN_BUFFER = 2147483646u;

static bool is_newline(int c) { return c == '\n' || c == '\r'; }
static bool is_digit(int c) { return c >= '0' && c <= '9'; }
// ASCII white space only: bytes of 127 and above never are.
static bool is_space(int c) { return c >= 0 && c < 127 && std::isspace(c); }
// Letters as the C library's current locale classifies them.
static bool is_alpha(int c) { return c >= 0 && std::isalpha(c); }
static bool is_alnum(int c) { return is_alpha(c) || is_digit(c); }

static void next_char(LexerState *ls) { ls->current = stream_getc(ls->z); }

// Appends one byte to the token buffer, doubling the capacity when it is full. Growing may move
// the storage, so a pointer into it must not be kept across a call.
static void save(LexerState *ls, int c)
{
    CharBuffer *b = ls->buff;
    if (b->length + 1 > b->capacity) {
        // Token 0 leaves out the "near" part. Quoting the token would make near_text save a
        // terminator into this same full buffer and end up here again.
        if (b->capacity >= MAX_TOKEN_BUFFER)
            lex_error(ls, "lexical element too long", 0);
        size_t newsize = b->capacity * 2;
        // Doubling a capacity of 0 would stay at 0, hence the minimum.
        if (newsize < 32)
            newsize = 32;
        buffer_resize(ls->L, b, newsize);
    }
    b->storage[b->length++] = static_cast<char>(c);
}

static void save_and_next(LexerState *ls)
{
    save(ls, ls->current);
    next_char(ls);
}

// Drops the text but keeps the storage for the next token.
static void reset_buffer(LexerState *ls) { ls->buff->length = 0; }

// Makes a token's string and enters it as a key in the function state's kindex table. Only a nil
// slot is set to true, because a string that is already a constant has its value there and must
// not lose it.
StringObject *lex_new_string(LexerState *ls, const char *str, size_t l)
{
    lua_State *L = ls->L;
    StringObject *ts = str_new(L, str, l);
    lua_assert(ls->fs != nullptr);
    TaggedValue *o = tbl_setstr(L, ls->fs->kindex, ts);
    if (ttisnil(o))
        setbvalue(o, 1); // keeps the string until it is a constant
    return ts;
}

const char *lex_token_text(LexerState *ls, int token)
{
    if (token < FIRST_RESERVED) {
        // Codes below FIRST_RESERVED are single bytes standing for themselves. A control byte is
        // spelled out, so byte 1 reads as "char(1)" while "+" is shown as it is.
        lua_assert(token == static_cast<unsigned char>(token));
        return std::iscntrl(token) ? obj_push_format(ls->L, "char(%d)", token)
                                   : obj_push_format(ls->L, "%c", token);
    }
    return luaX_tokens[token - FIRST_RESERVED];
}

// The text shown for a token in a message: what was scanned, for tokens that
// carry text.
static const char *near_text(LexerState *ls, int token)
{
    switch (token) {
    case TK_NAME:
    case TK_STRING:
    case TK_NUMBER:
        save(ls, '\0');
        return ls->buff->storage;
    default:
        return lex_token_text(ls, token);
    }
}

// Builds "source:line: message", adds the token's text unless token is 0, and throws with the last
// pushed message on top of the stack. It does not return, and callers depend on that: several
// switch cases have no break after calling it.
void lex_error(LexerState *ls, const char *msg, int token)
{
    char buff[MAXSRC];
    obj_chunk_id(buff, getstr(ls->source), MAXSRC);
    msg = obj_push_format(ls->L, "%s:%d: %s", buff, ls->linenumber, msg);
    if (token != 0)
        obj_push_format(ls->L, "%s near '%s'", msg, near_text(ls, token));
    luaD_throw(ls->L, LUA_ERRSYNTAX);
}

void lex_syntax_error(LexerState *ls, const char *msg)
{
    lex_error(ls, msg, ls->t.token);
}

// Consumes a line break: "\n", "\r", "\n\r" or "\r\n" counts as one line.
static void inc_line_number(LexerState *ls)
{
    int old = ls->current;
    lua_assert(is_newline(old));
    next_char(ls);
    // Only a different second character belongs to the same break, so "\r\n" is one line while
    // "\n\n" is two.
    if (is_newline(ls->current) && ls->current != old)
        next_char(ls);
    if (++ls->linenumber >= MAX_LINES)
        lex_syntax_error(ls, "chunk has too many lines");
}

// Prepares a lexer whose ls->buff the caller has already set. TK_EOS in lookahead means that none
// is pending. Reading the first character here establishes the rule that ls->current is the next
// character to examine.
void lex_set_input(lua_State *L, LexerState *ls, InputStream *z, StringObject *source)
{
    ls->decpoint = '.';
    ls->L = L;
    ls->lookahead.token = TK_EOS;
    ls->z = z;
    ls->fs = nullptr;
    ls->linenumber = 1;
    ls->lastline = 1;
    ls->source = source;
    buffer_resize(L, ls->buff, 32);
    ls->buff->length = 0;
    next_char(ls);
}

// Saves the current character and advances when it is one of `set`.
static bool check_next(LexerState *ls, const char *set)
{
    // strchr also finds the terminator of set, so a zero byte in the source would match every set
    // without the last test.
    if (ls->current < 0 || std::strchr(set, ls->current) == nullptr || ls->current == '\0')
        return false;
    save_and_next(ls);
    return true;
}

static void replace_in_buffer(LexerState *ls, char from, char to)
{
    char *p = ls->buff->storage;
    for (size_t n = ls->buff->length; n-- > 0;) {
        if (p[n] == from)
            p[n] = to;
    }
}

// Collects generously and leaves judgement to the conversion: "1..2" is taken as one text, not as
// two numbers around "..". For ".5", scan has already saved the dot.
static void read_numeral(LexerState *ls, Token *tk)
{
    lua_assert(is_digit(ls->current));
    do {
        save_and_next(ls);
    } while (is_digit(ls->current) || ls->current == '.');
    if (check_next(ls, "Ee"))
        check_next(ls, "+-");
    while (is_alnum(ls->current) || ls->current == '_')
        save_and_next(ls);
    save(ls, '\0');
    // Does nothing while decpoint is still "."; once a retry below has changed it, later numerals
    // use the new character at once.
    replace_in_buffer(ls, '.', ls->decpoint);
    if (obj_text_to_number(ls->buff->storage, &tk->seminfo.r))
        return;
    // The numeral may be written with the locale's decimal point: try that.
    const struct lconv *cv = std::localeconv();
    char old = ls->decpoint;
    ls->decpoint = (cv != nullptr && cv->decimal_point[0] != '\0') ? cv->decimal_point[0] : '.';
    replace_in_buffer(ls, old, ls->decpoint);
    if (!obj_text_to_number(ls->buff->storage, &tk->seminfo.r)) {
        replace_in_buffer(ls, ls->decpoint, '.'); // the message shows the text as written
        lex_error(ls, "malformed number", TK_NUMBER);
    }
}

// Measures a long bracket at "[" or "]": its level when the bracket is
// complete, else minus the number of "=" minus one.
static int skip_sep(LexerState *ls)
{
    // "[[" gives 0 and "[==[" gives 2; a lone "[" gives -1 and "[=" without a second bracket gives
    // -2. The second bracket is left in ls->current, unsaved.
    int count = 0;
    int s = ls->current;
    lua_assert(s == '[' || s == ']');
    save_and_next(ls);
    while (ls->current == '=') {
        save_and_next(ls);
        count++;
    }
    return ls->current == s ? count : (-count) - 1;
}

// Reads a long string (tk given) or a long comment (tk null) of level sep.
static void read_long_string(LexerState *ls, Token *tk, int sep)
{
    save_and_next(ls); // the second "["
    if (is_newline(ls->current))
        inc_line_number(ls); // a first line break is not part of the text
    for (;;) {
        switch (ls->current) {
        case EOZ:
            lex_error(ls, tk ? "unfinished long string" : "unfinished long comment", TK_EOS);
        case '[':
            if (skip_sep(ls) == sep) {
                save_and_next(ls);
                if (sep == 0)
                    lex_error(ls, "nesting of [[...]] is deprecated", '[');
            }
            break;
        case ']':
            // On a mismatch the bracket and "=" signs are already saved as text, and the second
            // bracket stays current, so it can begin the real closing: in "]]]" at level 1 each
            // "]" is tried in turn.
            if (skip_sep(ls) == sep) {
                save_and_next(ls);
                goto done;
            }
            break;
        case '\n':
        case '\r':
            save(ls, '\n');
            inc_line_number(ls);
            if (tk == nullptr)
                reset_buffer(ls); // a comment's text is not kept
            break;
        default:
            if (tk != nullptr)
                save_and_next(ls);
            else
                next_char(ls);
        }
    }
done:
    if (tk != nullptr) {
        // Both delimiters are in the buffer and each is 2 + sep long. "[==[ab]==]" has 10 bytes
        // and skip is 4, which leaves the 2 bytes of "ab".
        size_t skip = static_cast<size_t>(2 + sep);
        tk->seminfo.ts = lex_new_string(ls, ls->buff->storage + skip, ls->buff->length - 2 * skip);
    }
}

// Keeps the delimiters in the buffer so that error messages show the opening quote, and cuts them
// off at the end. Escapes are replaced while scanning; the inner "continue" statements go straight
// to the next round of the while loop.
static void read_string(LexerState *ls, int del, Token *tk)
{
    save_and_next(ls);
    while (ls->current != del) {
        switch (ls->current) {
        case EOZ:
            lex_error(ls, "unfinished string", TK_EOS);
        case '\n':
        case '\r':
            lex_error(ls, "unfinished string", TK_STRING);
        case '\\': {
            int c;
            next_char(ls); // the backslash is not kept
            switch (ls->current) {
            case 'a': c = '\a'; break;
            case 'b': c = '\b'; break;
            case 'f': c = '\f'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            case 'v': c = '\v'; break;
            case '\n':
            case '\r':
                save(ls, '\n');
                inc_line_number(ls);
                continue;
            case EOZ:
                continue; // the next round reports the unfinished string
            default:
                if (!is_digit(ls->current)) {
                    save_and_next(ls); // the character stands for itself
                } else {
                    // Takes at most three decimal digits: "\0651" is byte 65 followed by the
                    // character "1", while "\300" is refused as above 255.
                    int i = 0;
                    c = 0;
                    do {
                        c = 10 * c + (ls->current - '0');
                        next_char(ls);
                    } while (++i < 3 && is_digit(ls->current));
                    if (c > 255)
                        lex_error(ls, "escape sequence too large", TK_STRING);
                    save(ls, c);
                }
                continue;
            }
            save(ls, c);
            next_char(ls);
            continue;
        }
        default:
            save_and_next(ls);
        }
    }
    save_and_next(ls); // the closing delimiter
    tk->seminfo.ts = lex_new_string(ls, ls->buff->storage + 1, ls->buff->length - 2);
}

// Scans one token into tk; answers its code.
static int scan(LexerState *ls, Token *tk)
{
    reset_buffer(ls);
    for (;;) {
        switch (ls->current) {
        case '\n':
        case '\r':
            inc_line_number(ls);
            continue;
        case '-':
            next_char(ls);
            if (ls->current != '-')
                return '-';
            next_char(ls);
            if (ls->current == '[') {
                int sep = skip_sep(ls);
                // skip_sep saved the bracket's characters, which belong to a comment and must not
                // start the next token's text. An incomplete bracket such as "--[=" falls through
                // to the one-line comment below.
                reset_buffer(ls);
                if (sep >= 0) {
                    read_long_string(ls, nullptr, sep);
                    reset_buffer(ls);
                    continue;
                }
            }
            while (!is_newline(ls->current) && ls->current != EOZ)
                next_char(ls);
            continue;
        case '[': {
            int sep = skip_sep(ls);
            if (sep >= 0) {
                read_long_string(ls, tk, sep);
                return TK_STRING;
            }
            // Only a bracket with no "=" after it can be a plain "["; -2 or lower means a long
            // bracket was begun and not completed.
            if (sep == -1)
                return '[';
            lex_error(ls, "invalid long string delimiter", TK_STRING);
        }
        case '=':
            next_char(ls);
            if (ls->current != '=')
                return '=';
            next_char(ls);
            return TK_EQ;
        case '<':
            next_char(ls);
            if (ls->current != '=')
                return '<';
            next_char(ls);
            return TK_LE;
        case '>':
            next_char(ls);
            if (ls->current != '=')
                return '>';
            next_char(ls);
            return TK_GE;
        case '~':
            next_char(ls);
            if (ls->current != '=')
                return '~';
            next_char(ls);
            return TK_NE;
        case ':':
            next_char(ls);
            if (ls->current != ':')
                return ':';
            next_char(ls);
            return TK_SAY;
        case '"':
        case '\'':
            read_string(ls, ls->current, tk);
            return TK_STRING;
        case '.':
            // Saved before deciding, because the dot may be the start of a numeral such as ".5".
            save_and_next(ls);
            if (check_next(ls, ".")) {
                if (check_next(ls, "."))
                    return TK_DOTS;
                return TK_CONCAT;
            }
            if (!is_digit(ls->current))
                return '.';
            read_numeral(ls, tk);
            return TK_NUMBER;
        case EOZ:
            // ls->current stays at EOZ, so scanning again gives TK_EOS again.
            return TK_EOS;
        default:
            if (is_space(ls->current)) {
                next_char(ls);
                continue;
            }
            if (is_digit(ls->current)) {
                read_numeral(ls, tk);
                return TK_NUMBER;
            }
            if (is_alpha(ls->current) || ls->current == '_') {
                do {
                    save_and_next(ls);
                } while (is_alnum(ls->current) || ls->current == '_');
                StringObject *ts = lex_new_string(ls, ls->buff->storage, ls->buff->length);
                if (ts->wordindex > 0)
                    return ts->wordindex - 1 + FIRST_RESERVED;
                tk->seminfo.ts = ts;
                return TK_NAME;
            }
            {
                int c = ls->current; // any other byte is a token of its own
                next_char(ls);
                return c;
            }
        }
    }
}

void lex_next(LexerState *ls)
{
    // Taken before scanning: with no lookahead pending, this is the line on which the token being
    // replaced ended.
    ls->lastline = ls->linenumber;
    // A lookahead that reached the end looks the same as none, which does no harm: the scan then
    // made yields TK_EOS once more.
    if (ls->lookahead.token != TK_EOS) {
        ls->t = ls->lookahead;
        ls->lookahead.token = TK_EOS;
    } else {
        ls->t.token = scan(ls, &ls->t);
    }
}

void lex_lookahead(LexerState *ls)
{
    lua_assert(ls->lookahead.token == TK_EOS);
    ls->lookahead.token = scan(ls, &ls->lookahead);
}

// Replaces the current "::" token by a string holding the rest of the line, trimmed at both ends;
// quotes, escapes and comment marks are kept as plain text. A pending lookahead would already have
// consumed part of that line, so there must be none. The line break is left for the next scan to
// count, and a blank rest gives an empty string.
void lex_read_line_text(LexerState *ls)
{
    lua_assert(ls->t.token == TK_SAY && ls->lookahead.token == TK_EOS);
    reset_buffer(ls);
    while (!is_newline(ls->current) && ls->current != EOZ)
        save_and_next(ls);
    // Fetched only after the loop, since saving may have moved the storage.
    const char *text = ls->buff->storage;
    size_t first = 0;
    size_t end = ls->buff->length;
    while (first < end && is_space(static_cast<unsigned char>(text[first])))
        first++;
    while (end > first && is_space(static_cast<unsigned char>(text[end - 1])))
        end--;
    ls->t.token = TK_STRING;
    ls->t.seminfo.ts = lex_new_string(ls, text + first, end - first);
}
