#!/usr/bin/env python3
"""Counts the seams between the layers of src/: the hook tables, who calls and
who answers their entries (written through the table, a pointer to it or as a
whole), the command round trips through the shell, the ways a test hands in a
stand-in, the adapters the wiring names and the files they live in, and the
seams beside the registry (tables not registered, pointers set by a setter,
members that start at the game's answer, commands posted to the main window). Each figure is printed
with a line that says what it counts, so that the same command can be run
before and after a change of the seams.

Usage: count_seams.py [ROOT] [--list]
  ROOT    the folder that holds src/, tests/ and scripts/ (default: this script's repository)
  --list  under each figure, what it counted, one item a line

It reads the sources (a light scan of the C++ text, no compiler): a layer is
the first folder under src/, ranked as scripts/check_layers.py ranks them.
Exit status 0, or 2 on a bad command line.
"""

import bisect
import importlib.util
import os
import re
import sys
from collections import defaultdict

# ---------------------------------------------------------------------------
# Reading C++ text.


LITERALS = re.compile(r"""
    (?P<line>^[ \t]*\#(?:\\\n|[^\n])*)            # a preprocessor line, with its continuations
  | (?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))
  | (?P<raw>(?<![\w])R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<string>"(?:\\.|[^"\\\n])*"?)
  | (?P<char>(?<![\w])'(?:\\.|[^'\\\n])*'?)
""", re.M | re.S | re.X)


def strip_code(text):
    """The text with comments, preprocessor lines and the insides of string and
    character literals blanked out; every offset and line break kept."""
    def blank(m):
        inside = re.sub(r"[^\n]", " ", m.group(0))
        if m.lastgroup in ("line", "comment"):
            return inside
        return m.group(0)[:2 if m.lastgroup == "raw" else 1] + inside[2 if m.lastgroup == "raw" else 1:-1] + \
            m.group(0)[-1]
    return LITERALS.sub(blank, text)


TOKEN = re.compile(r"[A-Za-z_]\w*|\d[\w.']*|::|->|==|!=|<=|>=|&&|\|\||[^\s\w]")
NOT_A_NAME = {"decltype", "alignas", "__attribute__", "noexcept", "sizeof", "requires", "operator", "if", "for",
              "while", "switch", "return", "static_assert", "alignof", "typeid", "throw", "new", "delete"}
CLASS_KEYS = {"class", "struct", "union", "enum"}
NAME = re.compile(r"[A-Za-z_]\w*$")


def split_top(text, sep=","):
    """The parts of the text between separators outside (), [], {} and <>."""
    parts, depth, cur = [], 0, []
    for ch in text:
        depth += ch in "([{<"
        depth -= ch in ")]}>"
        if ch == sep and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(ch)
    parts.append("".join(cur))
    return [p.strip() for p in parts if p.strip()]


def norm(text):
    """A type's text with its blanks made regular."""
    return re.sub(r"\s*([*&:,<>()])\s*", r"\1", re.sub(r"\s+", " ", text).strip())


def parse_params(text):
    """[(type, name)] of a parameter list ('' for an unnamed parameter)."""
    params = []
    for p in split_top(text):
        p = p.split("=", 1)[0].strip()
        if p == "void":
            continue
        f = re.fullmatch(r"(.*?)\(\s*\*\s*(?:const\s+)?(\w+)\s*\)\s*(\(.*\))", p, re.S)
        if f:  # a pointer to a function
            params.append((norm(f.group(1) + "(*)" + f.group(3)), f.group(2)))
            continue
        m = re.match(r"^(.*[\w*&>\s])\s*\b(\w+)\s*(\[[^\]]*\])?$", p)
        if m and re.search(r"\w", m.group(1)) and m.group(2) not in ("const", "unsigned", "int", "char", "long"):
            params.append((norm(m.group(1) + (m.group(3) or "")), m.group(2)))
        else:
            params.append((norm(p), ""))
    return params


def statements(body):
    """The statements at the top level of a function body (a block is one)."""
    found, depth, cur = [], 0, []
    for ch in body:
        cur.append(ch)
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
            if ch == "}" and depth == 0:
                found.append("".join(cur).strip())
                cur = []
        elif ch == ";" and depth == 0:
            found.append("".join(cur).strip())
            cur = []
    return [s for s in found if s.strip("; \n")]


class Func:
    """A function declared or defined at namespace scope."""

    def __init__(self, qual, path, line, params, ret, body, span):
        self.qual, self.path, self.line = qual, path, line
        self.params, self.ret = params, ret
        self.body, self.span = body, span  # None for a declaration

    @property
    def name(self):
        return self.qual.rsplit("::", 1)[-1]

    def where(self):
        return f"{self.qual}  [src/{self.path}:{self.line}]"


class ClassRec:
    """A class defined at namespace scope: its head ('class A final : public B') and body."""

    def __init__(self, qual, path, line, head, body, start):
        self.qual, self.path, self.line, self.head, self.body = qual, path, line, head, body
        self.start = start  # the offset of its body in the file's text

    @property
    def name(self):
        return self.qual.rsplit("::", 1)[-1]


class Source:
    """One file: its stripped text, and what it declares at namespace scope."""

    def __init__(self, path, text):
        self.path = path
        self.text = strip_code(text)
        self.line_starts = [0] + [m.end() for m in re.finditer("\n", self.text)]
        self.tokens = [(m.group(0), m.start()) for m in TOKEN.finditer(self.text)]
        self.funcs, self.classes, self.variables = [], [], []
        self._scan()
        self.defs = sorted((f for f in self.funcs if f.span), key=lambda f: f.span[0])
        self.def_starts = [f.span[0] for f in self.defs]

    def line_of(self, offset):
        return bisect.bisect_right(self.line_starts, offset)

    def enclosing(self, offset):
        """The function whose body holds the offset, or None."""
        k = bisect.bisect_right(self.def_starts, offset) - 1
        return self.defs[k] if k >= 0 and self.defs[k].span[1] >= offset else None

    def _close(self, i):
        depth = 0
        for j in range(i, len(self.tokens)):
            depth += self.tokens[j][0] == "{"
            depth -= self.tokens[j][0] == "}"
            if depth == 0:
                return j
        return len(self.tokens) - 1

    def _scan(self):
        toks = self.tokens
        scope, stmt, done = [], [], False
        i = 0
        while i < len(toks):
            t = toks[i][0]
            if t in ("}", ";"):
                if t == "}" and scope:
                    scope.pop()
                if t == ";" and not done:
                    self._declaration(stmt, scope, None)
                stmt, done = [], False
                i += 1
                continue
            if t != "{":
                stmt.append(i)
                i += 1
                continue
            words = [toks[k][0] for k in stmt]
            if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
                scope.append("".join(w for w in words if w not in ("inline", "namespace")))
                stmt = []
                i += 1
                continue
            if words[:1] == ["extern"] and "(" not in words:
                scope.append("")
                stmt = []
                i += 1
                continue
            end = self._close(i)
            plain = without_template(words)
            if not done and plain and "=" not in plain:
                if plain[0] in CLASS_KEYS:
                    name = next((w for w in plain[1:] if w not in CLASS_KEYS and w not in ("alignas", "final")), "")
                    if NAME.match(name):
                        self.classes.append(ClassRec("::".join([s for s in scope if s] + [name]), self.path,
                                                     self.line_of(toks[stmt[0]][1]), " ".join(words),
                                                     self.text[toks[i][1] + 1:toks[end][1]], toks[i][1] + 1))
                    done = True
                elif "(" in plain:
                    self._declaration(stmt, scope, (i, end))
                    stmt, i = [], end + 1
                    continue
            i = end + 1

    def _declaration(self, stmt, scope, body):
        toks = self.tokens
        words = [toks[k][0] for k in stmt]
        if not words or words[0] in ("using", "typedef", "static_assert", "friend", "return", "namespace"):
            return
        plain = without_template(words)
        skipped = len(words) - len(plain)
        if not plain or plain[0] in CLASS_KEYS:
            return
        paren = None
        for k in range(1, len(plain)):
            if plain[k] == "(" and NAME.match(plain[k - 1]) and plain[k - 1] not in NOT_A_NAME:
                if "=" not in plain[:k] and not (k >= 2 and plain[k - 2] == "operator"):
                    paren = k
                break
        ns = [s for s in scope if s]
        if paren is None:
            declarator, depth = [], 0
            for w in plain[:plain.index("=")] if "=" in plain else plain:
                depth += w in "[{"
                depth -= w in "]}"
                if depth == 0 and w not in "]}":
                    declarator.append(w)
            names = [w for w in declarator if NAME.match(w)]
            if names:
                self.variables.append(("::".join(ns + [names[-1]]), " ".join(words),
                                       self.line_of(toks[stmt[0]][1])))
            return
        start = paren - 1
        while start >= 2 and plain[start - 1] == "::" and NAME.match(plain[start - 2]):
            start -= 2
        depth, close = 0, len(words) - 1
        for k in range(skipped + paren, len(words)):
            depth += words[k] == "("
            depth -= words[k] == ")"
            if depth == 0:
                close = k
                break
        params = parse_params(self.text[toks[stmt[skipped + paren]][1] + 1:toks[stmt[close]][1]])
        ret = " ".join(w for w in plain[:start] if w not in ("static", "inline", "constexpr", "extern",
                                                             "virtual", "constinit", "[", "]", "nodiscard",
                                                             "noreturn", "maybe_unused"))
        qual = "::".join(ns + ["".join(plain[start:paren])])
        line = self.line_of(toks[stmt[0]][1])
        if body:
            a, b = toks[body[0]][1], toks[body[1]][1]
            self.funcs.append(Func(qual, self.path, line, params, norm(ret), self.text[a + 1:b], (a, b)))
        else:
            self.funcs.append(Func(qual, self.path, line, params, norm(ret), None, None))


def without_template(words):
    """The words after a leading 'template <...>'."""
    if words[:2] == ["template", "<"]:
        depth = 0
        for k, w in enumerate(words[1:], 1):
            depth += w == "<"
            depth -= w == ">"
            if depth == 0:
                return words[k + 1:]
    return words


# ---------------------------------------------------------------------------
# The tree.


class Tree:
    def __init__(self, root):
        self.root = root
        spec = importlib.util.spec_from_file_location("check_layers", os.path.join(root, "scripts", "check_layers.py"))
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        self.layers = list(module.LAYERS)
        self.files = self._read(os.path.join(root, "src"))
        self.cache = {}  # what a figure works out once for others
        self.by_qual = defaultdict(list)
        self.var_quals = set()
        self.classes = defaultdict(list)
        for source in self.files.values():
            for func in source.funcs:
                self.by_qual[func.qual].append(func)
            for qual, _, _ in source.variables:
                self.var_quals.add(qual)
            for rec in source.classes:
                self.classes[rec.name].append(rec)

    @staticmethod
    def _read(top):
        files = {}
        for folder, dirs, names in os.walk(top):
            dirs.sort()
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(folder, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        rel = os.path.relpath(path, top).replace(os.sep, "/")
                        files[rel] = Source(rel, f.read())
        return files

    @staticmethod
    def layer(path):
        return path.split("/", 1)[0]

    def rank(self, layer):
        """The layer's place from the bottom; the folders above every layer
        (main, wiring) come after them all."""
        return self.layers.index(layer) if layer in self.layers else len(self.layers)

    def resolve(self, expr, context, arity=None, inside=None):
        """What a name written in namespace `context` (in the function
        `inside`, which a call never means here) names: [Func], definitions
        first, or the qualified name of a variable, or None."""
        expr = re.sub(r"\s+", "", re.sub(r"^&", "", expr.strip()))
        if not re.fullmatch(r"(::)?\w+(::\w+)*", expr):
            return None
        if expr.startswith("::"):
            candidates = [expr[2:]]
        else:
            parts = context.split("::") if context else []
            candidates = ["::".join(parts[:k] + [expr]) for k in range(len(parts), -1, -1)]
        for name in candidates:
            if name == inside:
                continue
            found = self.by_qual.get(name)
            if found:
                if arity is not None and any(len(f.params) == arity for f in found):
                    found = [f for f in found if len(f.params) == arity]
                return sorted(found, key=lambda f: f.body is None)
            if name in self.var_quals:
                return name
        return None


def namespace_at(source, offset):
    """The namespaces open at the offset, as 'a::b'."""
    names = []
    for m in re.finditer(r"\bnamespace\s+([\w:]*)\s*\{|[{}]", source.text[:offset]):
        if m.group(0) == "}":
            if names:
                names.pop()
        else:
            names.append(m.group(1) or "")
    return "::".join(n for n in names if n)


# ---------------------------------------------------------------------------
# The hook tables: their entries, the lines that write them and the calls.


class Table:
    def __init__(self, type_, global_, entries, path):
        self.type, self.global_, self.entries, self.path = type_, global_, entries, path
        self.arity = {}  # entry -> number of parameters of its function type


def tables_of(tree):
    found = []
    for path, source in tree.files.items():
        for m in re.finditer(r"\bKV_HOOK_TABLE\s*\(\s*(\w+)\s*,\s*(\w+)\s*,([^;]*?)\)\s*;", source.text, re.S):
            entries = [e.strip() for e in m.group(3).split(",") if e.strip()]
            found.append(Table(m.group(1), m.group(2), entries, path))
    for table in found:
        for rec in tree.classes.get(table.type, []):
            for m in re.finditer(r"\(\s*\*\s*(\w+)\s*\)\s*\(", rec.body):
                depth, j = 0, m.end() - 1
                for j in range(m.end() - 1, len(rec.body)):
                    depth += rec.body[j] == "("
                    depth -= rec.body[j] == ")"
                    if depth == 0:
                        break
                table.arity[m.group(1)] = len(parse_params(rec.body[m.end():j]))
    return found


class Write:
    """A line that writes an entry, and the answer it names."""

    def __init__(self, table, entry, rhs, path, line):
        self.table, self.entry, self.rhs, self.path, self.line = table, entry, rhs, path, line
        self.answer = None       # the Func it names, or None
        self.answer_path = None  # where the answer lives (a function's or a variable's file)

    @property
    def key(self):
        return f"{self.table.type}.{self.entry}"


class WholeWrite:
    """A line that writes a table as a whole (an assignment, an exchange, a
    memset), or calls a setter that does."""

    def __init__(self, table, path, line, text, setter=None):
        self.table, self.path, self.line, self.text = table, path, line, text
        self.setter = setter  # the Func that hands in its parameter this way, or None

    def where(self):
        return f"{self.table.type}  src/{self.path}:{self.line}  {self.text}"


def table_names(tree, tables, path, source):
    """The names through which a file reaches a table: {'objects': {pattern:
    table}, 'pointers': {pattern: table}}. The table's global (in its own file
    always, elsewhere when no other table's global has its name), a variable
    or parameter of the table's type declared in the file (a table object in
    the file that registers the table makes its start values and is left
    out), and a function of no parameters that returns the table by
    reference or its address."""
    cache = tree.cache.setdefault("table_names", {})
    if path in cache:
        return cache[path]
    by_global = defaultdict(list)
    for t in tables:
        by_global[t.global_].append(t)
    by_type = {t.type: t for t in tables}
    if "accessors" not in cache:
        cache["accessors"] = {"objects": {}, "pointers": {}}
        for funcs in tree.by_qual.values():
            for f in funcs:
                m = re.fullmatch(r"(\w+)([&*])", f.ret)
                if m and m.group(1) in by_type and not f.params:
                    kind = "objects" if m.group(2) == "&" else "pointers"
                    cache["accessors"][kind][re.escape(f.name) + r"\s*\(\s*\)"] = by_type[m.group(1)]
    objects, pointers = dict(cache["accessors"]["objects"]), dict(cache["accessors"]["pointers"])
    for name, owners in by_global.items():
        own = [t for t in owners if t.path == path]
        if own or len(owners) == 1:
            objects[re.escape(name)] = (own or owners)[0]
    for m in re.finditer(r"\b(\w+)\s*(?:const\s*)?([&*]?)\s*(?:const\s+)?(\w+)\s*(?=[;{=,)])", source.text):
        table = by_type.get(m.group(1))
        if table is None or m.group(3) == "const":
            continue
        if m.group(2) == "*":
            pointers[re.escape(m.group(3))] = table
        elif m.group(2) or table.path != path:
            objects[re.escape(m.group(3))] = table
    cache[path] = {"objects": objects, "pointers": pointers}
    return cache[path]


def find_name(names, text):
    """The table of the first pattern of `names` that the whole text matches."""
    return next((t for n, t in names.items() if re.fullmatch(n, text.strip())), None)


def writes_of(tree, tables):
    """Every line under src/ that writes an entry, found as the wiring test
    finds them: through a name of the table (table_names), as
    'name.Entry =', 'pointer->Entry =', '(*pointer).Entry =' or
    '(&name)->Entry ='."""
    found = []
    for path, source in tree.files.items():
        names = table_names(tree, tables, path, source)
        objects, pointers = "|".join(names["objects"]) or "$^", "|".join(names["pointers"]) or "$^"
        pattern = re.compile(r"(?<![\w.>])(?:\(\s*\*\s*(?P<d>" + pointers + r")\s*\)\s*\.|(?P<p>" + pointers +
                             r")\s*->|\(\s*&\s*(?P<a>" + objects + r")\s*\)\s*->|(?P<o>" + objects +
                             r")\s*\.)\s*(?P<entry>\w+)\s*=(?!=)\s*(?P<rhs>[^;]*);")
        for m in pattern.finditer(source.text):
            via = m.group("d") or m.group("p")
            table = find_name(names["pointers"], via) if via else find_name(names["objects"], m.group("a") or m.group("o"))
            entry = m.group("entry")
            if table is not None and entry in table.entries:
                w = Write(table, entry, m.group("rhs").strip(), path, source.line_of(m.start()))
                answer = tree.resolve(w.rhs, namespace_at(source, m.start()), table.arity.get(entry))
                if isinstance(answer, list):
                    w.answer, w.answer_path = answer[0], answer[0].path
                elif answer:
                    w.answer_path = next(p for p, s in tree.files.items() if any(v[0] == answer for v in s.variables))
                found.append(w)
    return found


def whole_writes_of(tree, tables):
    """Every line under src/ that writes a table as a whole: 'name = ...',
    '*pointer = ...', std::exchange or std::swap of it, a memset or memcpy
    over it. A setter that hands in the table its caller filled (its right
    side names the function's parameter of the table's type) is not such a
    line itself: each call of it is, outside src/wiring."""
    found, setters = [], {}
    for path, source in tree.files.items():
        names = table_names(tree, tables, path, source)
        objects, pointers = "|".join(names["objects"]) or "$^", "|".join(names["pointers"]) or "$^"
        target = r"(?:(?:\w+\s*)?::\s*)*(?:\*\s*(?P<p>" + pointers + r")|(?P<o>" + objects + r"))"
        pattern = re.compile(
            r"(?<![\w.>:*&])" + target + r"\s*=(?!=)\s*(?P<rhs>[^;]*);"
            r"|(?<![\w.>])(?:std\s*::\s*)?(?:exchange|swap)\s*\(\s*" + target.replace("?P<", "?P<x") +
            r"\s*,(?P<xrhs>[^;]*);"
            r"|(?<![\w.>])(?:std\s*::\s*)?mem(?:set|cpy|move)\s*\(\s*(?:&\s*(?P<mo>" + objects + r")|(?P<mp>" +
            pointers + r"))\s*,[^;]*;")
        for m in pattern.finditer(source.text):
            before = source.text[:m.start()].rstrip()
            if m.group("rhs") is not None and before and (before[-1].isalnum() or before[-1] in "_&*>,"):
                continue  # a declaration
            via = m.group("p") or m.group("xp") or m.group("mp")
            table = find_name(names["pointers"], via) if via else \
                find_name(names["objects"], m.group("o") or m.group("xo") or m.group("mo"))
            if table is None:
                continue
            rhs = m.group("rhs") if m.group("rhs") is not None else (m.group("xrhs") or "")
            inside = source.enclosing(m.start())
            mine = inside is not None and any(table.type in t and n and re.search(rf"\b{n}\b", rhs)
                                               for t, n in inside.params)
            w = WholeWrite(table, path, source.line_of(m.start()), " ".join(m.group(0).split()),
                           inside if mine else None)
            found.append(w)
            if mine:
                setters[inside.name] = w
    for path, source in tree.files.items():
        if path.startswith("wiring/") or not setters:
            continue
        for m in re.finditer(r"(?<![\w.>])(?:\w+\s*::\s*)*(" + "|".join(setters) + r")\s*\(", source.text):
            inside = source.enclosing(m.start())
            if inside is not None and inside is not setters[m.group(1)].setter:
                found.append(WholeWrite(setters[m.group(1)].table, path, source.line_of(m.start()),
                                        f"{m.group(1)}(  (a setter of the whole table)"))
    return found


class Call:
    def __init__(self, table, entry, path, line, func):
        self.table, self.entry, self.path, self.line, self.func = table, entry, path, line, func

    @property
    def key(self):
        return f"{self.table.type}.{self.entry}"


def calls_of(tree, tables):
    """Every use of an entry under src/ that calls it or reads it: the table's
    global (in its own file only, when another table's global has its name)
    or a function that returns the table, then the entry and '(' or '['."""
    by_name = defaultdict(list)
    for t in tables:
        by_name[t.global_].append(t)
    types = {t.type: t for t in tables}
    for funcs in tree.by_qual.values():
        for f in funcs:
            m = re.fullmatch(r"(?:const )?(\w+)&", f.ret)
            if m and m.group(1) in types and not f.params and types[m.group(1)] not in by_name[f.name + "()"]:
                by_name[f.name + "()"].append(types[m.group(1)])
    names = sorted((re.escape(n[:-2]) + r"\s*\(\s*\)" if n.endswith("()") else re.escape(n)) for n in by_name)
    pattern = re.compile(r"(?<![\w.>])(" + "|".join(names) + r")\s*\.\s*(\w+)\s*[(\[]")
    found = []
    for path, source in tree.files.items():
        for m in pattern.finditer(source.text):
            name = re.sub(r"\s*\(\s*\)$", "()", m.group(1))
            owners = by_name[name]
            table = owners[0] if len(owners) == 1 else next((t for t in owners if t.path == path), None)
            if table is not None and m.group(2) in table.entries:
                found.append(Call(table, m.group(2), path, source.line_of(m.start()), source.enclosing(m.start())))
    return found


ADAPTER = re.compile(r"(^|::)\w+_(hooks|env)::\w+$")


def adapter(tree, func):
    """For a function written for a table (in a namespace ..._hooks or
    ..._env): (statements in its body, the function it only forwards its
    parameters to or None, whether that one has the same signature). None for
    any other function."""
    if func is None or func.body is None or not ADAPTER.search(func.qual):
        return None
    body = statements(func.body)
    target, fits = None, False
    m = re.fullmatch(r"(?:return\s+)?((?:::)?\w+(?:\s*::\s*\w+)*)\s*\((.*)\)\s*;", body[0], re.S) \
        if len(body) == 1 else None
    if m:
        args = [re.sub(r"\s+", "", a) for a in split_top(m.group(2))]
        if args == [name for _, name in func.params] and "" not in args:
            found = tree.resolve(m.group(1), func.qual.rsplit("::", 1)[0], len(args), func.qual)
            if isinstance(found, list) and found:
                target = found[0]
                fits = [t for t, _ in target.params] == [t for t, _ in func.params] and target.ret == func.ret
    return len(body), target, fits


# ---------------------------------------------------------------------------
# The figures: (name, value, what it counts, [what was counted]).


def table_figures(tree, tables, writes, calls):
    out = []
    wiring = defaultdict(list)
    elsewhere = []
    for w in writes:
        (wiring[w.key] if w.path.startswith("wiring/") else elsewhere).append(w)
    one_line = {k: ws[0] for k, ws in wiring.items() if len(ws) == 1}
    out.append(("entries", len(one_line),
                "hook-table entries that one line of src/wiring fills (the wiring test's count)",
                [f"{k}  src/{w.path}:{w.line}" for k, w in sorted(one_line.items())]))
    registered = [f"{t.type}.{e}" for t in tables for e in t.entries]
    out.append(("registered entries", len(registered), "entries of the tables registered with KV_HOOK_TABLE",
                [f"{k} (not filled by the wiring)" for k in registered if k not in one_line]))
    out.append(("entries written outside src/wiring", len(elsewhere), "lines outside src/wiring that write an entry",
                [f"{w.key}  src/{w.path}:{w.line}" for w in elsewhere]))
    shell = [f"{t.type}.{e}" for t in tables if tree.layer(t.path) == "app" for e in t.entries]
    out.append(("entries of the shell's tables", len(shell), "entries of the tables registered in src/app", shell))

    flat, lost = [], set()
    for c in calls:
        w = one_line.get(c.key)
        if w is not None and w.answer_path is None:
            lost.add(f"{c.key}: its answer {w.rhs} was not found")
            continue
        # An entry the wiring leaves alone answers with its start value, which
        # its own table's file gives.
        home, by = (w.answer_path, w.rhs) if w is not None else (c.table.path, "its start value")
        if tree.rank(tree.layer(home)) <= tree.rank(tree.layer(c.path)):
            flat.append(f"{c.key}  src/{c.path}:{c.line}, answered in {tree.layer(home)} by {by}")
    out.append(("table calls within a layer or downward", len(flat),
                "calls of an entry whose answer lies in the caller's own layer or below it", flat + sorted(lost)))
    called = {c.key for c in calls}
    idle = [k for k in registered if k not in called]
    out.append(("entries no code calls", len(idle), "entries that no line under src/ calls or reads", idle))
    return out, one_line


def forwards_to(func, name):
    """The function's body is one statement that calls `name`."""
    if func is None or func.body is None:
        return False
    body = statements(func.body)
    return len(body) == 1 and re.search(r"(?<![\w.>:])(?:::)?" + name + r"\s*\(", body[0]) is not None


def command_figure(tree, one_line, calls):
    """Calls of the command dispatcher from the layers above app but its own:
    directly, through a method that only forwards to it, or through an entry
    answered by it or by a function that only forwards to it."""
    dispatcher = next((f for f in tree.by_qual.get("ExecuteCommand", []) if f.body is not None), None)
    home = tree.layer(dispatcher.path) if dispatcher else None
    app = tree.rank("app")

    def counted(path):
        layer = tree.layer(path)
        return layer in tree.layers and tree.rank(layer) > app and layer != home

    forwarders = {id(f) for s in tree.files.values() for f in s.funcs
                  if f is not dispatcher and forwards_to(f, "ExecuteCommand")}
    methods = {}  # method name -> its class, for forwarders defined as Class::Method
    for s in tree.files.values():
        for f in s.funcs:
            parts = f.qual.split("::")
            if id(f) in forwarders and len(parts) >= 2 and parts[-2] in tree.classes:
                methods[parts[-1]] = parts[-2]
    tables = "|".join(sorted({re.escape(c.table.global_) for c in calls})) or "$^"
    items = []
    for path, source in tree.files.items():
        if not counted(path):
            continue
        header = tree.files.get(re.sub(r"(_screen)?\.cpp$", ".h", path))
        for m in re.finditer(r"(?<![\w.>:])(?:::)?ExecuteCommand\s*\(|(?:\.|->)\s*(\w+)\s*\(", source.text):
            name = m.group(1)
            if name is not None:
                owner = methods.get(name)
                if owner is None or not (owner in source.text or (header and owner in header.text)):
                    continue
                if re.search(r"\b(" + tables + r")\s*$", source.text[max(0, m.start() - 40):m.start()]):
                    continue  # an entry of a table, counted below
            elif re.search(r"(\b(void|bool|i32|virtual)|\(\s*\*)\s*$", source.text[max(0, m.start() - 24):m.start()]):
                continue  # a declaration
            inside = source.enclosing(m.start())
            if inside is not None and id(inside) in forwarders:
                continue
            items.append(f"src/{path}:{source.line_of(m.start())}  {' '.join(m.group(0).split())}")
    for c in calls:
        w = one_line.get(c.key)
        reaches = w is not None and w.answer is not None and \
            ((dispatcher is not None and w.answer.qual == dispatcher.qual) or forwards_to(w.answer, "ExecuteCommand"))
        if reaches and counted(c.path):
            items.append(f"src/{c.path}:{c.line}  {c.table.global_}.{c.entry}(")
    return ("ExecuteCommand calls from layers above app", len(items),
            "calls of the command dispatcher from a layer above app (not its own): direct, or through an entry "
            "it answers, or a method or entry that only forwards to it", sorted(items))


def data_members(body):
    """The data members a class body declares that are not pointers or
    references (a stand-in answer keeps no state of its own)."""
    found, depth, cur = [], 0, []
    for ch in body:
        depth += ch in "([{"
        depth -= ch in ")]}"
        cur.append(ch)
        if depth == 0 and ch in ";}":
            decl = re.sub(r"^(public|private|protected)\s*:\s*", "", "".join(cur).strip())
            cur = []
            if ch == ";" and "(" not in decl and re.search(r"\w", decl) and \
                    not re.match(r"(using|friend|typedef|static|enum|struct|class)\b", decl) and \
                    not re.search(r"[*&]\s*(const\s+)?\w+\s*(=[^;]*)?;$", decl):
                found.append(decl)
    return found


def virtual_classes(tree):
    """{name: ClassRec} of the classes with virtual members (a destructor alone does not count)."""
    return {c.name: c for cs in tree.classes.values() for c in cs if re.search(r"\bvirtual\b(?![^;]*~)", c.body)}


def idiom_figures(tree):
    """The five ways of handing in a stand-in, each by its occurrences."""
    classes = [c for cs in tree.classes.values() for c in cs]
    virtual = virtual_classes(tree)
    abstract = {n for n, c in virtual.items() if re.search(r"=\s*0\s*;", c.body)}

    # (2) a final Game... subclass of a base that is the game's answer, the
    # overloads that take it beside its base, the templates written for both.
    pairs = {}
    for c in classes:
        m = re.match(r".*\bfinal\s*:\s*(?:public\s+)?(?:\w+::)*(\w+)", c.head)
        if m and c.name.startswith("Game") and m.group(1) in virtual and m.group(1) not in abstract:
            pairs[c.name] = (m.group(1), c)
    items2 = [f"class {g} final : {b}  [src/{c.path}:{c.line}]" for g, (b, c) in sorted(pairs.items())]
    for funcs in tree.by_qual.values():
        for game, (base, _) in pairs.items():
            ours = [f for f in funcs if f.body is not None and any(re.search(rf"\b{game}\b", t) for t, _ in f.params)]
            twins = [f for f in funcs if any(re.search(rf"\b{base}\b", t) for t, _ in f.params)]
            items2 += [f"overload {f.where()}" for f in ours if twins]
    names = "|".join(list(pairs) + [b for b, _ in pairs.values()])
    for s in tree.files.values():
        if not names or not re.search(rf"\b({names})\b", s.text):
            continue
        for m in re.finditer(r"\btemplate\s*<\s*class\s+(\w+)(?:\s*,\s*class\s+(\w+))?\s*>[^{;(]*?\b(\w+)\s*\(([^)]*)\)",
                             s.text):
            params = [p for p in m.group(1, 2) if p]
            if any(re.search(rf"\bconst\s+{p}\s*&", m.group(4)) for p in params):
                items2.append(f"template {m.group(3)}<{', '.join(params)}>  [src/{s.path}:{s.line_of(m.start())}]")

    # (3) and (4): a With...() dispatcher that picks the stand-in or the
    # game's own per call: handed the stand-in (3), or reading one kept in a
    # global (4).
    dispatchers = {3: {}, 4: {}}
    for s in tree.files.values():
        for m in re.finditer(r"\bdecltype\s*\(\s*auto\s*\)\s*(With\w+)\s*\(([^)]*)\)", s.text):
            dispatchers[3 if "*" in m.group(2) else 4][m.group(1)] = f"src/{s.path}:{s.line_of(m.start())}"
    items34 = {}
    for number, found in dispatchers.items():
        items = [f"dispatcher {n}  [{p}]" for n, p in sorted(found.items())]
        for s in tree.files.values():
            for n in found:
                for m in re.finditer(rf"(?<![\w.>])(?:\w+::)*{n}\s*\(", s.text):
                    if not re.search(r"decltype\s*\(\s*auto\s*\)\s*$", s.text[max(0, m.start() - 30):m.start()]):
                        items.append(f"call of {n}  src/{s.path}:{s.line_of(m.start())}")
        items34[number] = items
    standin_types = set()
    for s in tree.files.values():
        for n in list(dispatchers[3]) + list(dispatchers[4]):
            standin_types |= set(re.findall(rf"\b{n}\s*\(\s*const\s+(\w+)\s*\*", s.text))
    for c in classes:
        standin_types |= set(re.findall(r"const\s+(\w+)\s*\*\s*standIn\b", c.body))

    # (5) global pointers to a class with virtual members, starting at the
    # game's answer and set again only in their own file, by a setter (the
    # graphics back ends' services and the platform stay seams of their
    # own; a pointer that other files set is the program's state).
    items5, pointer_types = [], set()
    for s in tree.files.values():
        if own_seams(s.path):
            continue
        for qual, text, line in s.variables:
            text = re.sub(r"\s*::\s*", "::", text)
            m = re.match(r"^(?:static |constinit |inline )*(?:const )?(?:\w+::)*(\w+)\s*\*\s*(?:const\s+)?(\w+)\s*=\s*&",
                         text)
            if not m or m.group(1) not in virtual:
                continue
            assigned = re.compile(r"(?<![\w.>])(?:\w+::)*" + m.group(2) + r"\s*=(?!=)")
            if any(assigned.search(o.text) for p, o in tree.files.items() if p != s.path):
                continue
            items5.append(f"{qual} ({m.group(1)}*)  [src/{s.path}:{line}]")
            pointer_types.add(m.group(1))

    # (1) a virtual base that is the game's answer, handed in by reference:
    # a class of the game's layers (app and above) with virtual members that
    # a test derives from, that the game hands around by reference (an
    # accessor of the game's own, or a parameter), and no other idiom covers.
    derived = set()
    tests = os.path.join(tree.root, "tests")
    for folder, _, files in os.walk(tests):
        for name in files:
            if name.endswith((".h", ".cpp")):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    derived |= set(re.findall(r"\b(?:class|struct)\s+\w+\s*(?:final\s*)?:\s*(?:public\s+)?(?:\w+::)*(\w+)",
                                              strip_code(f.read())))
    by_reference = set()
    for s in tree.files.values():
        by_reference |= set(re.findall(r"\b(\w+)\s*&\s*\w+\s*(?:[;,)=]|\(\))", s.text))
    other = {b for b, _ in pairs.values()} | standin_types | pointer_types
    app = tree.rank("app")
    items1 = sorted(f"{c.qual}  [src/{c.path}:{c.line}]" for c in classes
                    if c.name in derived and c.name in by_reference and c.name not in other and
                    tree.layer(c.path) in tree.layers and tree.rank(tree.layer(c.path)) >= app and
                    ":" not in c.head and re.search(r"\bvirtual\b(?![^;]*~)", c.body) and not data_members(c.body))

    out = [("idiom 1 (a virtual base handed in by reference)", len(items1),
            "classes of app and above with virtual members, the game's answer, handed around by reference and "
            "derived from by a test", items1),
           ("idiom 2 (final Game... subclasses, paired overloads, templates)", len(items2),
            "final Game... subclasses of a base that is the game's answer, the overloads taking them beside the "
            "base, and the templates written for both", items2),
           ("idiom 3 (With...(standIn, f) dispatchers and their calls)", len(items34[3]),
            "dispatchers handed a stand-in pointer that pick it or a plain struct of the game's answers per call, "
            "and their call sites", items34[3]),
           ("idiom 4 (With...(f) dispatchers over a stand-in kept in a global, and their calls)", len(items34[4]),
            "dispatchers that pick per call a stand-in pointer kept in a global object or the game's own, and "
            "their call sites", items34[4]),
           ("idiom 5 (global seam pointers)", len(items5),
            "namespace-scope pointers to a class with virtual members that start at the game's answer (outside "
            "platform and the graphics back ends)", items5)]
    out.append(("stand-in idioms", sum(1 for f in out if f[1]), "of the five idioms above, those that occur", []))
    return out


# ---------------------------------------------------------------------------
# Seams beside the registry: tables not registered, pointers set by a setter,
# members that default to the game's answer, commands posted to the window.


FP_DECLARATOR = re.compile(r"\(\s*\*\s*(?:const\s+)?(\w+)\s*\)\s*\(")
NOT_AN_ANSWER = {"nullptr", "NULL", "0", "{}"}


def own_seams(path):
    """The platform and the graphics devices' back ends: seams of their own,
    where a test hands in its services."""
    return path.startswith("platform/") or re.match(r"gfx/[^/]+/", path) is not None


def function_pointer_aliases(tree):
    """The names that 'using' or 'typedef' give to a pointer-to-function type."""
    names = set()
    for s in tree.files.values():
        names |= set(re.findall(r"\busing\s+(\w+)\s*=[^;]*\(\s*\*\s*\)\s*\(", s.text))
        names |= set(re.findall(r"\btypedef\b[^;]*\(\s*\*\s*(\w+)\s*\)\s*\(", s.text))
    return names


def closing(text, at):
    """The offset of the bracket that closes the one at `at`."""
    depth = 0
    for j in range(at, len(text)):
        depth += text[j] in "([{"
        depth -= text[j] in ")]}"
        if depth == 0:
            return j
    return len(text) - 1


def pointer_members(rec, aliases):
    """[(name, offset in the body, the default it is given or None, the
    function whose parameter it is or None)] of the pointers to functions a
    class body declares at its own level: members, and the parameters of the
    functions it declares."""
    found, body = [], rec.body
    alias = "|".join(sorted(aliases)) or "$^"
    pattern = re.compile(FP_DECLARATOR.pattern + r"|\b(?:" + alias + r")\s+(\w+)\s*(?=[=;,){])")
    for m in pattern.finditer(body):
        head = body[:m.start()]
        if head.count("{") != head.count("}"):
            continue  # in a function body or a nested class
        since = head[max(head.rfind(";"), head.rfind("{"), head.rfind("}")) + 1:]
        if re.match(r"\s*(?:(?:public|private|protected)\s*:\s*)?(?:typedef|using|friend)\b", since):
            continue
        of = None
        if since.count("(") > since.count(")"):
            opener, depth = len(since), 0
            while opener > 0 and depth >= 0:
                opener -= 1
                depth += (since[opener] == ")") - (since[opener] == "(")
            of = re.search(r"(~?\w+)\s*$", since[:opener])
            of = of.group(1) if of else ""
        after = closing(body, m.end() - 1) + 1 if m.group(1) else m.end()
        d = re.match(r"\s*(?:=\s*(&?\s*(?:\w+\s*::\s*)*\w+)|\{\s*(&?\s*(?:\w+\s*::\s*)*\w+)\s*\})\s*(?=[;,)])",
                     body[after:])
        default = re.sub(r"\s+", "", d.group(1) or d.group(2)) if d else None
        found.append((m.group(1) or m.group(2), m.start(), None if default in NOT_AN_ANSWER else default, of))
    return found


def default_members_figure(tree, aliases):
    """Members of a class that point to a function and start at a function:
    given it where they are declared, or by a constructor's parameter."""
    items = []
    for recs in tree.classes.values():
        for rec in recs:
            if own_seams(rec.path):
                continue
            source = tree.files[rec.path]
            for name, at, default, of in pointer_members(rec, aliases):
                if default is not None and of in (None, rec.name):
                    how = "its constructor's parameter" if of else "member"
                    items.append(f"{rec.qual}::{name} = {default} ({how})  "
                                 f"[src/{rec.path}:{source.line_of(rec.start + at)}]")
    return ("function-pointer members that start at a function", len(items),
            "members (or constructor parameters) that point to a function and start at one, outside the platform "
            "and the graphics back ends: the game's answer, which a test swaps for its own", sorted(items))


def unregistered_figure(tree, tables, aliases):
    """Entries of tables not registered with KV_HOOK_TABLE that a line fills
    with a function of a layer above the table's."""
    registered = {t.type for t in tables}
    classes, members = {}, defaultdict(set)
    for recs in tree.classes.values():
        for rec in recs:
            if rec.name in registered:
                continue
            for name, _, _, of in pointer_members(rec, aliases):
                if of is None:
                    classes[rec.name] = rec
                    members[name].add(rec.name)
    # The table is a global object of the class, or a reference or pointer
    # that a file binds to one.
    globals_ = {}
    for s in tree.files.values():
        for _, text, _ in s.variables:
            m = re.match(r"^(?:(?:extern|static|inline|constinit) )*(?:\w+ :: )*(\w+) (\w+)(?: =| \{|$)", text)
            if m and m.group(1) in classes:
                globals_[m.group(2)] = m.group(1)
    bound = re.compile(r"\b(\w+)\s*[&*]\s*(?:const\s+)?(\w+)\s*=\s*&?\s*(?:\w+\s*::\s*)*(\w+)\s*;")
    found = defaultdict(list)
    for path, s in tree.files.items():
        local = {m.group(2): globals_[m.group(3)] for m in bound.finditer(s.text)
                 if globals_.get(m.group(3)) == m.group(1)}
        for m in re.finditer(r"(?<![\w.>])(?:\w+\s*::\s*)*(\w+)\s*(?:\.|->)\s*(\w+)\s*=(?!=)\s*([^;]*);", s.text):
            var, member, rhs = m.group(1), m.group(2), " ".join(m.group(3).split())
            owner = local.get(var) or globals_.get(var)
            if owner is None or member not in members or owner not in members[member] or rhs in NOT_AN_ANSWER:
                continue
            if rhs.startswith("["):
                home = path  # a lambda: the writer's own
            else:
                answer = tree.resolve(rhs, namespace_at(s, m.start()))
                if not isinstance(answer, list):
                    continue
                home = answer[0].path
            table = classes[owner]
            if tree.rank(tree.layer(home)) > tree.rank(tree.layer(table.path)):
                found[f"{owner}.{member}"].append(
                    f"{owner}.{member} (a table of {tree.layer(table.path)}) = {rhs}, answered in "
                    f"{tree.layer(home)}  [src/{path}:{s.line_of(m.start())}]")
    return ("unregistered tables called upward", len(found),
            "entries of tables not registered with KV_HOOK_TABLE (a global object of a class of pointers to "
            "functions) that a line fills with a function of a layer above the table's",
            [i for k in sorted(found) for i in found[k]])


def loose_hooks_figure(tree, aliases, virtual):
    """Namespace-scope pointers to a function or to an abstract class (an
    interface the game answers), set by a setter (a function that stores its
    parameter in them), and pointers to a function that a line sets to a
    function."""
    abstract = {n for n, c in virtual.items() if re.search(r"\)\s*(?:const\s*)?(?:noexcept\s*)?=\s*0\s*;", c.body)}
    pointers = {}  # name -> [kind, (file, line) of its definition]
    headers = set()
    for path, s in tree.files.items():
        if own_seams(path):
            continue
        spans = [(c.start, c.start + len(c.body)) for c in s.classes]
        for m in FP_DECLARATOR.finditer(s.text):
            since = s.text[max(s.text.rfind(c, 0, m.start()) for c in ";{}") + 1:m.start()]
            if s.enclosing(m.start()) is not None or any(a <= m.start() < b for a, b in spans) or \
                    since.count("(") != since.count(")") or re.match(r"\s*(typedef|using)\b", since):
                continue
            pointers.setdefault(m.group(1), ["function pointer", None])
            if path.endswith(".h"):
                headers.add(m.group(1))
            elif not re.match(r"\s*extern\b", since):
                pointers[m.group(1)][1] = (path, s.line_of(m.start()))
        for _, text, line in s.variables:
            text = re.sub(r"\s*::\s*", "::", text)
            m = re.match(r"^(extern )?(?:(?:static|constinit|inline|const) )*(?:\w+::)*(\w+)\s*(\*?)\s*(?:const )?"
                         r"(\w+)\s*(?:=|\{|$)", text)
            if not m or (m.group(3) == "" and m.group(2) not in aliases) or \
                    (m.group(3) == "*" and m.group(2) not in abstract):
                continue
            kind = "function pointer" if m.group(2) in aliases else f"{m.group(2)}*"
            pointers.setdefault(m.group(4), [kind, None])
            if path.endswith(".h"):
                headers.add(m.group(4))
            elif not m.group(1):
                pointers[m.group(4)][1] = (path, line)
    items = []
    for name, (kind, home) in sorted(pointers.items()):
        if home is None:
            continue
        files = tree.files.items() if name in headers else [(home[0], tree.files[home[0]])]
        how = []
        for path, s in files:
            for m in re.finditer(r"(?<![\w.>:*&])(?:(?:\w+)?::)*" + name + r"\s*=(?!=)\s*([^;]*);"
                                 r"|(?<![\w.>])(?:std\s*::\s*)?exchange\s*\(\s*(?:\w+::)*" + name +
                                 r"\s*,([^;]*);", s.text):
                before = s.text[:m.start()].rstrip()
                if m.group(1) is not None and before and (before[-1].isalnum() or before[-1] in "_&*>,)"):
                    continue  # a declaration
                rhs = " ".join((m.group(1) if m.group(1) is not None else m.group(2)).split())
                inside = s.enclosing(m.start())
                if inside is not None and any(n and re.search(rf"\b{n}\b", rhs) for _, n in inside.params):
                    how.append(f"set by {inside.qual}  [src/{path}:{s.line_of(m.start())}]")
                elif kind == "function pointer" and rhs not in NOT_AN_ANSWER and \
                        (rhs.startswith("[") or isinstance(tree.resolve(rhs, namespace_at(s, m.start())), list)):
                    how.append(f"set to {rhs}  [src/{path}:{s.line_of(m.start())}]")
        if how:
            items.append(f"{name} ({kind}, src/{home[0]}:{home[1]}): {'; '.join(how)}")
    return ("hooks set outside the registry", len(items),
            "namespace-scope pointers to a function or to an abstract class, outside the platform and "
            "the graphics back ends, that a setter stores its parameter in, or (pointers to a function) that a "
            "line sets to a function", items)


def posted_figure(tree):
    """Commands posted or sent to the main window's queue (WM_COMMAND) from a
    layer above app but the dispatcher's: directly, or through a function or
    method whose one statement posts it."""
    homes = {tree.layer(f.path) for fs in tree.by_qual.values() for f in fs
             if f.name in ("ExecuteCommand", "ExecuteCommandMessage") and f.body is not None}
    app = tree.rank("app")

    def counted(path):
        layer = tree.layer(path)
        return layer in tree.layers and tree.rank(layer) > app and layer not in homes

    post = re.compile(r"(?<![\w.>])(?:\w+\s*::\s*)*(?:Post|Send)Message\w*\s*\(")

    def posts(text):
        return [m for m in post.finditer(text) if
                re.search(r"\bWM_COMMAND\b", (split_top(text[m.end():closing(text, m.end() - 1)]) + ["", ""])[1])]

    forwarders = {}
    for funcs in tree.by_qual.values():
        for f in funcs:
            if f.body is not None and len(statements(f.body)) == 1 and posts(f.body):
                forwarders[f.name] = f
    sites, called = [], set()
    for path, s in tree.files.items():
        if not counted(path):
            continue
        sites += [(path, s, m.start()) for m in posts(s.text)]
        for m in re.finditer(r"(?<![\w])(" + "|".join(forwarders) + r")\s*\(", s.text) if forwarders else ():
            inside = s.enclosing(m.start())
            if inside is not None and inside.name not in forwarders:
                sites.append((path, s, m.start()))
                called.add(m.group(1))
    items = []
    for path, s, at in sites:
        inside = s.enclosing(at)
        if inside is None or inside.name in called:
            continue  # a declaration, or the post of a forwarder whose calls are counted
        call = re.match(r"[^;(]*\(", s.text[at:]).group(0)
        items.append(f"src/{path}:{s.line_of(at)}  {' '.join(call.split())}")
    return ("commands posted to the window from layers above app", len(items),
            "WM_COMMAND messages posted or sent to a window from a layer above app (not the dispatcher's): "
            "directly, or through a function or method whose one statement posts one", sorted(items))


def adapter_figures(tree, one_line):
    lines = sorted(one_line.values(), key=lambda w: (w.path, w.line))
    adapters, forwards = [], []
    for w in lines:
        found = adapter(tree, w.answer)
        if found and found[0] == 1:
            _, target, fits = found
            adapters.append(f"{w.key} = {w.rhs}  [src/{w.answer.path}:{w.answer.line}]")
            if fits:
                forwards.append(f"{w.key} = {w.rhs}  -> could name {target.qual}")
    install = sorted(p for p in tree.files if re.search(r"_install\.(h|cpp)$", p))
    return [("wiring lines", len(lines), "lines of src/wiring that fill an entry", []),
            ("one-line adapters in the wiring", len(adapters),
             "wiring lines naming a function of a ..._hooks or ..._env namespace whose body is one statement",
             adapters),
            ("adapters that only pass on", len(forwards),
             "of those, the ones that pass their parameters unchanged to a function of the same signature",
             forwards),
            ("*_install files", len(install), "files under src/ named ..._install.h or ..._install.cpp", install)]


def answer_home_figures(tree, writes):
    """Where the functions written for a table (in a namespace ..._hooks or
    ..._env) live: the files outside src/wiring that define one but are not
    a layer's ..._answers file, and the ones no line of src/wiring names."""
    named = {w.answer.qual for w in writes if w.path.startswith("wiring/") and w.answer is not None}
    homes, idle = defaultdict(list), []
    for path, source in tree.files.items():
        for f in source.funcs:
            if f.body is None or not ADAPTER.search(f.qual):
                continue
            if not path.startswith("wiring/") and not re.search(r"_answers\.(h|cpp)$", path):
                homes[path].append(f.name)
            if f.qual not in named:
                idle.append(f.where())
    return [("answers outside _answers files", len(homes),
             "files under src/ (not src/wiring) that define a function of a ..._hooks or ..._env namespace and "
             "are not named ..._answers.h or ..._answers.cpp",
             [f"src/{path}: {', '.join(names)}" for path, names in sorted(homes.items())]),
            ("answer functions with no entry", len(idle),
             "functions defined in a ..._hooks or ..._env namespace that no line of src/wiring names", sorted(idle))]


def question_figure(tree, one_line):
    """Entries that ask one question: the wiring answers them with one
    function, with adapters that only pass on to one function, or with
    functions whose one statement is the same."""
    groups = defaultdict(list)
    for key, w in one_line.items():
        if w.answer is None:
            continue
        found = adapter(tree, w.answer)
        body = statements(w.answer.body) if w.answer.body is not None else []
        if found and found[1] is not None:
            what = found[1].qual
        elif len(body) == 1 and re.search(r"\b(?!return\b|true\b|false\b|nullptr\b)[A-Za-z_]\w*", body[0]):
            what = "{ " + " ".join(body[0].split()) + " }"
        else:
            what = w.answer.qual
        groups[what].append(key)
    items = [f"{what}: {', '.join(sorted(keys))}" for what, keys in sorted(groups.items()) if len(keys) > 1]
    return ("questions asked by more than one entry", len(items),
            "answers (one function, or one same statement) that the wiring gives to two or more entries", items)


def figures(tree):
    tables = tables_of(tree)
    writes = writes_of(tree, tables)
    calls = calls_of(tree, tables)
    out, one_line = table_figures(tree, tables, writes, calls)
    wholes = [w for w in whole_writes_of(tree, tables) if w.setter is None]
    out.insert(3, ("whole-table writes", len(wholes),
                   "lines under src/ that write a table as a whole (a reset, a copy, an exchange, a memset), or call "
                   "outside src/wiring a setter that hands in a whole table", [w.where() for w in wholes]))
    aliases = function_pointer_aliases(tree)
    out.insert(5, unregistered_figure(tree, tables, aliases))
    out.append(command_figure(tree, one_line, calls))
    out.append(posted_figure(tree))
    out += idiom_figures(tree)
    out.append(loose_hooks_figure(tree, aliases, virtual_classes(tree)))
    out.append(default_members_figure(tree, aliases))
    out += adapter_figures(tree, one_line)
    out += answer_home_figures(tree, writes)
    out.append(question_figure(tree, one_line))
    return out


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    flags = [a for a in argv[1:] if a.startswith("--")]
    if len(args) > 1 or any(f != "--list" for f in flags):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if not os.path.isdir(os.path.join(root, "src")):
        print(f"count_seams.py: no src/ under {root}", file=sys.stderr)
        return 2
    for name, value, what, items in figures(Tree(root)):
        print(f"{value:6d}  {name}: {what}")
        if flags:
            for item in items:
                print(f"            {item}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
