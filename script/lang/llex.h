// llex.h - input streams, token codes and the lexer of the script language.
//
// InputStream reads a chunk block by block through the host's lua_Reader; the
// lexer (LexerState) turns source text from one into tokens for the parser,
// using a CharBuffer for the text of the token being scanned. A LexerState,
// its stream and its buffer live for one load of a chunk and are owned by the
// loader (the protected parser); the strings of names and string literals are
// interned and anchored in the constant index table of the function being
// compiled until they become constants.
//
// Single-character tokens are their byte value; the other tokens are coded
// from FIRST_RESERVED (257) in the order of luaX_tokens. The first
// NUM_RESERVED entries (the 23 reserved words and "::") are interned and fixed
// when a state opens, each marked with its position (1..24) in its
// wordindex, so a scanned name is recognised as a reserved word by that mark
// alone.
//
// Thread: the state's one thread. Errors: every lexical and syntax error is
// raised through lex_error as "chunk:line: message" (with " near 'token'"
// when a token is given) and the syntax-error status; allocation failures
// raise the memory error. Nothing returns after an error.
#pragma once

#include <cstddef>

#include "script/lang/lobject.h"
#include "script/lang/lzio.h"

struct lua_State;
struct FunctionState;

#define FIRST_RESERVED 257

// Longest reserved word, with its terminating 0.
#define TOKEN_LEN (sizeof("function") / sizeof(char))

enum RESERVED {
    // reserved words
    TK_AND = FIRST_RESERVED,
    TK_BREAK,
    TK_DO,
    TK_ELSE,
    TK_ELSEIF,
    TK_END,
    TK_FALSE,
    TK_FOR,
    TK_FUNCTION,
    TK_IF,
    TK_IN,
    TK_LOCAL,
    TK_NIL,
    TK_NOT,
    TK_OR,
    TK_REPEAT,
    TK_RETURN,
    TK_THEN,
    TK_TRUE,
    TK_UNTIL,
    TK_WHILE,
    TK_GLOBAL,
    TK_HANDLER,
    TK_SAY, // "::"
    // other tokens
    TK_CONCAT,
    TK_DOTS,
    TK_EQ,
    TK_GE,
    TK_LE,
    TK_NE,
    TK_NUMBER,
    TK_NAME,
    TK_STRING,
    TK_EOS
};

// Reserved strings interned at state creation (codes 257..280).
#define NUM_RESERVED (static_cast<int>(TK_SAY - FIRST_RESERVED + 1))
// Entries of luaX_tokens before its terminating null.
#define NUM_TOKENS (static_cast<int>(TK_EOS - FIRST_RESERVED + 1))

// The text of every token from FIRST_RESERVED to TK_EOS, then a null entry;
// the name of code c is entry c - FIRST_RESERVED.
extern const char *const luaX_tokens[];

// Interns and fixes the reserved strings and marks each with its position.
void lex_init_reserved(lua_State *L);

// ---- input streams ----

// End of stream, as a character value.
#define EOZ (-1)

// A chunk being read through a reader, block by block.
struct InputStream {
    lu_int32 n;         // bytes still unread in the current block
    const char *p;      // next unread byte
    lua_Reader reader;  // supplies the blocks
    void *data;         // passed back to the reader
    lua_State *L;       // passed to the reader
};

void stream_init(lua_State *L, InputStream *z, lua_Reader reader, void *data);
// Asks the reader for the next block: its first byte (consumed), or EOZ.
int stream_fill(InputStream *z);
// The next byte without consuming it, or EOZ.
int stream_peek(InputStream *z);
// Copies n bytes into b; answers how many could not be read (0 when all were).
size_t stream_read(InputStream *z, void *b, size_t n);

// The next byte of the stream (consumed), or EOZ.
inline int stream_getc(InputStream *z)
{
    if (z->n > 0) {
        z->n--;
        return static_cast<unsigned char>(*z->p++);
    }
    return stream_fill(z);
}

// ---- the lexer ----

struct Token {
    int token;
    union {
        lua_Number r;      // a numeral
        StringObject *ts;  // a name or a string
    } seminfo;
};

struct LexerState {
    int current;           // current character, EOZ at the end
    int linenumber;        // line of the current character
    int lastline;          // line of the last token consumed
    Token t;               // current token
    Token lookahead;       // look-ahead token, TK_EOS when there is none
    FunctionState *fs;     // innermost function being compiled
    lua_State *L;
    InputStream *z;
    CharBuffer *buff;      // text of the token being scanned
    StringObject *source;  // chunk name, used in every message
    char decpoint;         // decimal point character of numerals
};

// Starts the lexer on stream z (ls->buff must be set); reads the first character.
void lex_set_input(lua_State *L, LexerState *ls, InputStream *z, StringObject *source);
// Takes the next token (the look-ahead one, when there is one).
void lex_next(LexerState *ls);
// Scans the token after the current one into ls->lookahead (none may exist).
void lex_lookahead(LexerState *ls);
// Reads the rest of the current line, trimmed of white space, as the current
// token (a string); used after "::".
void lex_read_line_text(LexerState *ls);
// Interns the string and anchors it in the current function's constant index
// table until it becomes a constant.
StringObject *lex_new_string(LexerState *ls, const char *str, size_t l);
// Text of a token for messages.
const char *lex_token_text(LexerState *ls, int token);
// Raises a syntax error with msg, near the text of `token` when it is not 0.
[[noreturn]] void lex_error(LexerState *ls, const char *msg, int token);
// Raises a syntax error with msg near the current token.
[[noreturn]] void lex_syntax_error(LexerState *ls, const char *msg);
