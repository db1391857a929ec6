"""EXPRESS front end: reads an EXPRESS long-form schema and returns the schema model.

Only what the model keeps is parsed in depth: entities (ABSTRACT, SUBTYPE OF, explicit, DERIVE and
INVERSE attributes), defined types, enumerations, selects and named aggregation types. WHERE and
UNIQUE rules, derivation expressions, FUNCTION and RULE bodies are skipped token by token. Anything
else stops the front end with a message naming the construct and its line.
"""

import re

from .errors import GenError

SIMPLE_TYPES = ("BINARY", "BOOLEAN", "INTEGER", "LOGICAL", "NUMBER", "REAL", "STRING")
AGGREGATE_KINDS = ("ARRAY", "BAG", "LIST", "SET")

_TOKEN = re.compile(
    r"""
    (?P<ws>[ \t\r\n]+)
  | (?P<comment>\(\*)
  | (?P<remark>--[^\n]*)
  | (?P<string>'(?:[^']|'')*')
  | (?P<number>[0-9]+(?:\.[0-9]*)?(?:[eE][-+]?[0-9]+)?)
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<op>:=:|:<>:|:=|<=|>=|<>|\|\||\*\*|<\*|[;:,()\[\]{}\\.?=<>+\-*/|])
    """,
    re.VERBOSE,
)


class Token:
    __slots__ = ("kind", "text", "line")

    def __init__(self, kind, text, line):
        self.kind = kind
        self.text = text
        self.line = line

    def __repr__(self):
        return f"{self.kind}:{self.text}@{self.line}"


def tokenize(text, path="<schema>"):
    """Splits EXPRESS text into tokens; comments and remarks are dropped.

    A minus sign is always its own token, so "(HIINDEX(x)-1)" never yields a signed literal.
    """
    tokens = []
    pos = 0
    line = 1
    end = len(text)
    while pos < end:
        m = _TOKEN.match(text, pos)
        if not m:
            raise GenError(f"{path}:{line}: unexpected character {text[pos]!r}")
        kind = m.lastgroup
        if kind == "comment":
            close = text.find("*)", m.end())
            if close < 0:
                raise GenError(f"{path}:{line}: comment '(*' is never closed")
            line += text.count("\n", pos, close + 2)
            pos = close + 2
            continue
        value = m.group()
        if kind not in ("ws", "remark"):
            tokens.append(Token(kind, value, line))
        line += value.count("\n")
        pos = m.end()
    return tokens


class _Parser:
    def __init__(self, tokens, path):
        self.tokens = tokens
        self.pos = 0
        self.path = path

    # -- token helpers -------------------------------------------------------------------------
    def peek(self, offset=0):
        i = self.pos + offset
        return self.tokens[i] if i < len(self.tokens) else Token("eof", "<end of file>", -1)

    def next(self):
        tok = self.peek()
        if tok.kind == "eof":
            raise GenError(f"{self.path}: unexpected end of file")
        self.pos += 1
        return tok

    def fail(self, tok, what):
        raise GenError(f"{self.path}:{tok.line}: {what} (found '{tok.text}')")

    def is_kw(self, word, offset=0):
        tok = self.peek(offset)
        return tok.kind == "ident" and tok.text.upper() == word

    def expect(self, text):
        tok = self.next()
        if tok.text.upper() != text:
            self.fail(tok, f"expected '{text}'")
        return tok

    def ident(self, what):
        tok = self.next()
        if tok.kind != "ident":
            self.fail(tok, f"expected {what}")
        return tok.text

    def integer(self, what):
        tok = self.next()
        if tok.kind != "number" or not tok.text.isdigit():
            self.fail(tok, f"expected {what}")
        return int(tok.text)

    def skip_to(self, *words):
        """Skips tokens up to (not including) the first keyword of `words`."""
        while not any(self.is_kw(w) for w in words):
            if self.peek().kind == "eof":
                raise GenError(f"{self.path}: missing {' or '.join(words)}")
            self.pos += 1

    def skip_statement(self):
        """Skips an expression up to its terminating ';' at bracket depth 0 and consumes it."""
        depth = 0
        while True:
            tok = self.next()
            if tok.text in "([{" and tok.kind == "op":
                depth += 1
            elif tok.text in ")]}" and tok.kind == "op":
                depth -= 1
            elif tok.text == ";" and depth == 0:
                return

    # -- schema --------------------------------------------------------------------------------
    def parse_schema(self):
        self.expect("SCHEMA")
        name = self.ident("schema name")
        self.expect(";")
        model = {"schema": name, "definedTypes": [], "aggregationTypes": [], "enumerations": [],
                 "selects": [], "entities": []}
        while True:
            tok = self.peek()
            word = tok.text.upper() if tok.kind == "ident" else ""
            if word == "TYPE":
                self.parse_type(model)
            elif word == "ENTITY":
                model["entities"].append(self.parse_entity())
            elif word in ("FUNCTION", "RULE", "PROCEDURE"):
                self.skip_block(word)
            elif word == "END_SCHEMA":
                self.next()
                self.expect(";")
                break
            else:
                self.fail(tok, "unsupported schema-level construct")
        if self.peek().kind != "eof":
            self.fail(self.peek(), "text after END_SCHEMA")
        return model

    def skip_block(self, word):
        """Skips a FUNCTION, RULE or PROCEDURE with any nested declarations of the same kinds."""
        self.next()
        depth = 1
        while depth:
            tok = self.next()
            if tok.kind != "ident":
                continue
            up = tok.text.upper()
            if up in ("FUNCTION", "RULE", "PROCEDURE"):
                depth += 1
            elif up in ("END_FUNCTION", "END_RULE", "END_PROCEDURE"):
                depth -= 1
        self.expect(";")

    # -- TYPE ----------------------------------------------------------------------------------
    def parse_type(self, model):
        self.expect("TYPE")
        name = self.ident("type name")
        self.expect("=")
        tok = self.peek()
        if self.is_kw("ENUMERATION"):
            self.next()
            self.expect("OF")
            items = self.name_list("enumeration item")
            model["enumerations"].append({"name": name, "items": items})
        elif self.is_kw("SELECT"):
            self.next()
            members = self.name_list("select member")
            model["selects"].append({"name": name, "members": members})
        elif self.is_kw("EXTENSIBLE") or self.is_kw("GENERIC_ENTITY"):
            self.fail(tok, f"unsupported type constructor in TYPE {name}")
        else:
            underlying = self.type_expr(f"TYPE {name}", allow_width=True)
            if isinstance(underlying, dict) and "aggregate" in underlying:
                model["aggregationTypes"].append({"name": name, "underlying": underlying})
            else:
                entry = {"name": name}
                if isinstance(underlying, dict):
                    entry.update(underlying)
                else:
                    entry["underlying"] = underlying
                model["definedTypes"].append(entry)
        self.expect(";")
        if self.is_kw("WHERE"):
            self.skip_to("END_TYPE")
        self.expect("END_TYPE")
        self.expect(";")

    def name_list(self, what):
        self.expect("(")
        names = [self.ident(what)]
        while self.peek().text == ",":
            self.next()
            names.append(self.ident(what))
        self.expect(")")
        return names

    def type_expr(self, where, allow_width=False):
        """A type: a simple type keyword, a named type, or an aggregate of a type."""
        tok = self.next()
        if tok.kind != "ident":
            self.fail(tok, f"expected a type in {where}")
        word = tok.text.upper()
        if word in AGGREGATE_KINDS:
            if word == "BAG":
                self.fail(tok, f"unsupported aggregate BAG in {where}")
            self.expect("[")
            lower = self.integer(f"an integer lower bound in {where}")
            self.expect(":")
            upper_tok = self.next()
            if upper_tok.text == "?":
                upper = "?"
            elif upper_tok.kind == "number" and upper_tok.text.isdigit():
                upper = int(upper_tok.text)
            elif upper_tok.kind == "ident":
                upper = upper_tok.text
            else:
                self.fail(upper_tok, f"unsupported aggregate bound in {where}")
            self.expect("]")
            self.expect("OF")
            aggr = {"aggregate": word, "lower": lower, "upper": upper}
            if self.is_kw("OPTIONAL"):
                self.next()
                aggr["optionalElements"] = True
            if self.is_kw("UNIQUE"):
                self.next()
                aggr["uniqueElements"] = True
            aggr["of"] = self.type_expr(where)
            return aggr
        if word in SIMPLE_TYPES:
            if word in ("STRING", "BINARY") and self.peek().text == "(":
                if not allow_width:
                    self.fail(self.peek(), f"width of {word} outside a defined type in {where}")
                self.next()
                width = self.integer(f"the width of {word} in {where}")
                self.expect(")")
                fixed = False
                if self.is_kw("FIXED"):
                    self.next()
                    fixed = True
                return {"underlying": word, "width": width, "fixed": fixed}
            return word
        if word in ("GENERIC", "GENERIC_ENTITY", "AGGREGATE", "ENUMERATION", "SELECT"):
            self.fail(tok, f"unsupported type constructor in {where}")
        return tok.text

    # -- ENTITY --------------------------------------------------------------------------------
    def parse_entity(self):
        self.expect("ENTITY")
        name = self.ident("entity name")
        where = f"ENTITY {name}"
        entity = {"name": name, "abstract": False, "supertype": None,
                  "explicit": [], "derived": [], "inverse": []}
        while self.peek().text != ";":
            if self.is_kw("ABSTRACT"):
                self.next()
                entity["abstract"] = True
            elif self.is_kw("SUPERTYPE"):
                self.next()
                self.expect("OF")
                self.skip_parenthesised()
            elif self.is_kw("SUBTYPE"):
                self.next()
                self.expect("OF")
                supers = self.name_list("supertype")
                if len(supers) != 1:
                    self.fail(self.peek(-1), f"{where} has several supertypes, which is not supported")
                entity["supertype"] = supers[0]
            else:
                self.fail(self.peek(), f"unsupported clause in the head of {where}")
        self.expect(";")
        section = "explicit"
        while True:
            if self.is_kw("END_ENTITY"):
                self.next()
                self.expect(";")
                return entity
            if self.is_kw("DERIVE"):
                self.next()
                section = "derived"
                continue
            if self.is_kw("INVERSE"):
                self.next()
                section = "inverse"
                continue
            if self.is_kw("UNIQUE") or self.is_kw("WHERE"):
                self.skip_to("END_ENTITY")
                continue
            if section == "explicit":
                self.explicit_attributes(entity, where)
            elif section == "derived":
                self.derived_attribute(entity, where)
            else:
                self.inverse_attribute(entity, where)

    def skip_parenthesised(self):
        self.expect("(")
        depth = 1
        while depth:
            tok = self.next()
            if tok.text == "(":
                depth += 1
            elif tok.text == ")":
                depth -= 1

    def explicit_attributes(self, entity, where):
        if self.peek().text == "\\" or self.is_kw("SELF"):
            self.fail(self.peek(), f"redeclared explicit attribute in {where} is not supported")
        names = [self.ident(f"an attribute name in {where}")]
        while self.peek().text == ",":
            self.next()
            names.append(self.ident(f"an attribute name in {where}"))
        self.expect(":")
        optional = False
        if self.is_kw("OPTIONAL"):
            self.next()
            optional = True
        attr_type = self.type_expr(f"{where}.{names[0]}")
        self.expect(";")
        for n in names:
            entity["explicit"].append({"name": n, "optional": optional, "type": attr_type})

    def derived_attribute(self, entity, where):
        redeclares = None
        if self.is_kw("SELF"):
            self.next()
            self.expect("\\")
            redeclares = self.ident(f"a supertype in {where}")
            self.expect(".")
        name = self.ident(f"a derived attribute name in {where}")
        self.expect(":")
        attr_type = self.type_expr(f"{where}.{name}")
        self.expect(":=")
        self.skip_statement()
        entity["derived"].append({"name": name, "redeclares": redeclares, "type": attr_type})

    def inverse_attribute(self, entity, where):
        if self.is_kw("SELF"):
            self.fail(self.peek(), f"redeclared inverse attribute in {where} is not supported")
        name = self.ident(f"an inverse attribute name in {where}")
        self.expect(":")
        inv = {"name": name, "aggregate": None, "lower": None, "upper": None}
        if self.is_kw("SET") or self.is_kw("BAG"):
            inv["aggregate"] = self.next().text.upper()
            self.expect("[")
            inv["lower"] = self.integer(f"the lower bound of {where}.{name}")
            self.expect(":")
            tok = self.next()
            if tok.text == "?":
                inv["upper"] = "?"
            elif tok.kind == "number" and tok.text.isdigit():
                inv["upper"] = int(tok.text)
            else:
                self.fail(tok, f"unsupported bound of {where}.{name}")
            self.expect("]")
            self.expect("OF")
        elif self.is_kw("LIST") or self.is_kw("ARRAY"):
            self.fail(self.peek(), f"unsupported inverse aggregate in {where}.{name}")
        inv["entity"] = self.ident(f"the entity of {where}.{name}")
        self.expect("FOR")
        if self.peek(1).text == ".":
            self.fail(self.peek(), f"qualified FOR attribute in {where}.{name} is not supported")
        inv["for"] = self.ident(f"the FOR attribute of {where}.{name}")
        self.expect(";")
        entity["inverse"].append(inv)


def parse_express(text, path="<schema>"):
    """Parses EXPRESS text into the schema model dictionary (declaration order kept)."""
    parser = _Parser(tokenize(text, path), path)
    return parser.parse_schema()
