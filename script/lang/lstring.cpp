#include "script/lang/lstring.h"

#include <new>

#include "script/lang/lgc.h"
#include "script/lang/lmem.h"
#include "script/lang/lstate.h"

lu_int32 str_hash(const char *s, size_t l)
{
    lu_int32 h = static_cast<lu_int32>(l);
    size_t step = (l >> 5) + 1;
    for (size_t i = l; i >= step; i -= step)
        h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(s[i - 1]));
    return h;
}

void str_resize(lua_State *L, int newsize)
{
    GlobalState *g = G(L);
    if (g->gcstate == GCSsweepstring)
        return; // the sweep walks the buckets; resizing would lose its place
    lua_assert(newsize > 0 && (newsize & (newsize - 1)) == 0);
    StringTable *tb = &g->strt;
    GcObject **newhash = mem_new_vector<GcObject *>(L, static_cast<size_t>(newsize));
    for (int i = 0; i < newsize; i++)
        newhash[i] = nullptr;
    for (int i = 0; i < tb->size; i++) {
        // The strings are scattered in memory: ask for the heads of later
        // buckets early so that their reads overlap.
        if (i + STRING_PREFETCH_DISTANCE < tb->size)
            __builtin_prefetch(tb->hash[i + STRING_PREFETCH_DISTANCE]);
        GcObject *p = tb->hash[i];
        while (p) {
            GcObject *next = p->next;
            lu_int32 h1 = gco2ts(p)->hashvalue & static_cast<lu_int32>(newsize - 1);
            p->next = newhash[h1];
            newhash[h1] = p;
            p = next;
        }
    }
    mem_free_vector(L, tb->hash, static_cast<size_t>(tb->size));
    tb->size = newsize;
    tb->hash = newhash;
}

static StringObject *new_string(lua_State *L, const char *str, size_t l, lu_int32 h)
{
    if (l + 1 > MAX_SIZET - sizeof(StringObject))
        mem_too_big(L);
    GlobalState *g = G(L);
    StringObject *ts = new (mem_alloc(L, sizestring(l))) StringObject;
    ts->length = static_cast<lu_int32>(l);
    ts->hashvalue = h;
    ts->gch.marked = gc_white(g);
    ts->gch.tt = LUA_TSTRING;
    ts->wordindex = 0;
    std::memcpy(getstr(ts), str, l);
    getstr(ts)[l] = '\0';
    StringTable *tb = &g->strt;
    lu_int32 h1 = h & static_cast<lu_int32>(tb->size - 1);
    ts->gch.next = tb->hash[h1];
    tb->hash[h1] = obj2gco(ts);
    tb->nuse++;
    if (tb->nuse > static_cast<lu_int32>(tb->size) && tb->size <= MAX_INT / 2)
        str_resize(L, tb->size * 2);
    return ts;
}

StringObject *str_new(lua_State *L, const char *str, size_t l)
{
    GlobalState *g = G(L);
    lu_int32 h = str_hash(str, l);
    lua_assert(g->strt.size > 0 && (g->strt.size & (g->strt.size - 1)) == 0);
    for (GcObject *o = g->strt.hash[h & static_cast<lu_int32>(g->strt.size - 1)]; o != nullptr; o = o->next) {
        StringObject *ts = gco2ts(o);
        if (ts->hashvalue == h && ts->length == l && std::memcmp(str, getstr(ts), l) == 0) {
            if (gc_isdead(g, o))
                gc_changewhite(o); // judged dead but still in use: revive it
            return ts;
        }
    }
    return new_string(L, str, l, h);
}

void str_fix(StringObject *s)
{
    gc_fix(obj2gco(s));
}

UserdataObject *str_new_userdata(lua_State *L, size_t s, TableObject *e)
{
    if (s > MAX_SIZET - sizeof(UserdataObject))
        mem_too_big(L);
    GlobalState *g = G(L);
    UserdataObject *u = new (mem_alloc(L, sizeof(UserdataObject) + s)) UserdataObject;
    u->gch.marked = gc_white(g);
    u->gch.tt = LUA_TUSERDATA;
    u->length = static_cast<lu_int32>(s);
    u->metatable = nullptr;
    u->env = e;
    // Userdata follow the main thread, where the collector looks for them.
    u->gch.next = g->mainthread->gch.next;
    g->mainthread->gch.next = obj2gco(u);
    return u;
}
