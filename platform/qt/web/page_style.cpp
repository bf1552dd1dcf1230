/*
 * Reads a page's HTML into a tree of Nodes and computes each element's Style from a style sheet. A
 * lenient one-pass reader builds the tree: it closes the elements HTML lets a page leave open,
 * keeps raw-text elements verbatim and flags pages nested too deep. Styler parses the sheet once
 * into rules of selectors and declarations and puts custom properties in place. Compute then
 * gathers the declarations that match an element, with its inline style, ordered by importance,
 * specificity and sheet order. It applies the font size first and then every declaration in turn,
 * so the caller must compute a parent's Style before its children's. Tokens, Pixels, IsColour and
 * Px read and write the values.
 */
#include "platform/qt/web/page_style.h"

#include <QColor>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace platform::qt::page {

// When a name repeats, the first attribute with it wins; an absent attribute and an empty one both
// give an empty string.
QString Node::Attribute(const QString& name) const {
    for (const auto& [key, value] : attributes) {
        if (key == name) return value;
    }
    return {};
}

// An exact, case-sensitive comparison; the reader lowercases tag names, so every list here is
// lowercase.
bool IsOneOf(const QString& tag, std::initializer_list<const char*> tags) {
    return std::any_of(tags.begin(), tags.end(), [&](const char* t) { return tag == QLatin1String(t); });
}

// Void elements take no content: Element returns the parent for them, so what follows goes beside
// them.
bool IsVoid(const QString& tag) {
    return IsOneOf(tag, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
                         "track", "wbr"});
}

bool IsHeading(const QString& tag) {
    return IsOneOf(tag, {"h1", "h2", "h3", "h4", "h5", "h6"});
}

// Decides an element's default display and whether a new element ends an open paragraph.
bool IsBlock(const QString& tag) {
    return IsHeading(tag) ||
           IsOneOf(tag,
                   {"html",    "body", "header", "nav",   "main",   "footer",     "section", "article",
                    "aside",   "div",  "p",      "ul",    "ol",     "li",         "pre",     "blockquote",
                    "address", "dl",   "dt",     "dd",    "figure", "figcaption", "hr",      "table",
                    "tr",      "td",   "th",     "thead", "tbody",  "tfoot",      "caption"});
}

bool IsTablePart(const QString& tag) {
    return IsOneOf(tag, {"table", "tr", "td", "th", "thead", "tbody", "tfoot", "caption"});
}

namespace {

// The content of these is taken verbatim up to the matching end tag, so a "<" inside a script or
// style starts no element.
bool IsRawText(const QString& tag) {
    return IsOneOf(tag, {"script", "style", "title", "textarea"});
}

// Makes one pass over the string with the cursor i_, building a tree in which each node owns its
// children and points back to its parent. It holds a reference, so the string must outlive the
// reader.
class HtmlReader {
  public:
    explicit HtmlReader(const QString& html) : s_(html) {}

    // current is the open element that text and new elements go into; each branch below moves the
    // cursor forward, so the loop ends.
    std::unique_ptr<Node> Read() {
        auto root = std::make_unique<Node>();
        root->tag = QStringLiteral("#root");
        Node* current = root.get();
        while (i_ < s_.size()) {
            if (s_[i_] == QLatin1Char('<') && i_ + 1 < s_.size()) {
                const QChar next = s_[i_ + 1];
                // An unterminated comment swallows the rest of the input; otherwise the cursor
                // lands just after "-->".
                if (s_.mid(i_, 4) == QLatin1String("<!--")) {
                    const qsizetype end = s_.indexOf(QLatin1String("-->"), i_ + 4);
                    i_ = end < 0 ? s_.size() : end + 3;
                    continue;
                }
                // Doctypes and processing instructions are skipped up to their next ">".
                if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
                    SkipPast(QLatin1Char('>'));
                    continue;
                }
                // An end tag closes the nearest open element of that name and everything open
                // inside it: "<b><i>x</b>" closes both. An end tag with no open match is dropped,
                // and the root, having no parent, is never closed.
                if (next == QLatin1Char('/')) {
                    i_ += 2;
                    const QString name = ReadName();
                    SkipPast(QLatin1Char('>'));
                    for (Node* open = current; open && open->parent; open = open->parent) {
                        if (open->tag == name) {
                            current = open->parent;
                            break;
                        }
                    }
                    continue;
                }
                // Only a letter after "<" starts an element; "a < b" stays text.
                if (next.isLetter()) {
                    ++i_;
                    current = Element(current);
                    continue;
                }
            }
            // The search starts one past the cursor so that a "<" that began no tag is kept as
            // text rather than found again at the same place.
            qsizetype end = s_.indexOf(QLatin1Char('<'), i_ + 1);
            if (end < 0) end = s_.size();
            AddText(current, s_.mid(i_, end - i_));
            i_ = end;
        }
        return root;
    }

  private:
    // A node with an empty tag is a text node. A run of text that follows one joins it, so "a <
    // b", read as "a " and "< b", becomes one node.
    static void AddText(Node* parent, const QString& text) {
        if (!parent->children.empty() && parent->children.back()->tag.isEmpty()) {
            parent->children.back()->text += text;
            return;
        }
        auto node = std::make_unique<Node>();
        node->text = text;
        node->parent = parent;
        parent->children.push_back(std::move(node));
    }

    // With no such character ahead, the cursor goes to the end of the input.
    void SkipPast(QChar c) {
        const qsizetype end = s_.indexOf(c, i_);
        i_ = end < 0 ? s_.size() : end + 1;
    }

    void SkipSpace() {
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
    }

    // Stops at a space, ">", "/" or "=", and may return an empty name there; lowercasing makes tag
    // and attribute matching case-insensitive.
    QString ReadName() {
        const qsizetype start = i_;
        while (i_ < s_.size() && !s_[i_].isSpace() && s_[i_] != QLatin1Char('>') &&
               s_[i_] != QLatin1Char('/') && s_[i_] != QLatin1Char('=')) {
            ++i_;
        }
        return s_.mid(start, i_ - start).toLower();
    }

    // An element's start tag, after its "<": returns the element content goes into next.
    Node* Element(Node* current) {
        auto node = std::make_unique<Node>();
        node->tag = ReadName();
        // Any "/" among the attributes marks the tag self-closing, so "<div/>" opens nothing.
        bool selfClosing = false;
        while (i_ < s_.size()) {
            SkipSpace();
            if (i_ >= s_.size()) break;
            if (s_[i_] == QLatin1Char('>')) {
                ++i_;
                break;
            }
            if (s_[i_] == QLatin1Char('/')) {
                selfClosing = true;
                ++i_;
                continue;
            }
            const QString name = ReadName();
            // A stray character such as a lone quote gives an empty name and is skipped one at a
            // time, so the loop always advances.
            if (name.isEmpty()) {
                ++i_;
                continue;
            }
            SkipSpace();
            QString value;
            if (i_ < s_.size() && s_[i_] == QLatin1Char('=')) {
                ++i_;
                SkipSpace();
                // An unterminated quote takes the value to the end of the input.
                if (i_ < s_.size() && (s_[i_] == QLatin1Char('"') || s_[i_] == QLatin1Char('\''))) {
                    const QChar quote = s_[i_++];
                    qsizetype end = s_.indexOf(quote, i_);
                    if (end < 0) end = s_.size();
                    value = s_.mid(i_, end - i_);
                    i_ = end + 1;
                } else {
                    // An unquoted value runs to the next space or ">".
                    const qsizetype start = i_;
                    while (i_ < s_.size() && !s_[i_].isSpace() && s_[i_] != QLatin1Char('>')) ++i_;
                    value = s_.mid(start, i_ - start);
                }
            }
            // Class and id are kept apart for selector matching, and every attribute also goes to
            // the list that Attribute searches.
            if (name == QLatin1String("class"))
                node->classes = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (name == QLatin1String("id")) node->id = value;
            node->attributes.emplace_back(name, value);
        }
        // The ends HTML lets a page leave out: a list item, a row or a cell ends at the next one,
        // a paragraph at the next block.
        const auto closeOpen = [&](std::initializer_list<const char*> tags,
                                   std::initializer_list<const char*> stops) {
            // Walks up from current; meeting a stop tag ends the search, so in
            // "<ul><li>a<ul><li>b" the inner li goes into the inner list instead of closing the
            // outer item.
            for (Node* open = current; open && open->parent; open = open->parent) {
                if (IsOneOf(open->tag, stops)) return;
                if (IsOneOf(open->tag, tags)) {
                    current = open->parent;
                    return;
                }
            }
        };
        if (node->tag == QLatin1String("li")) closeOpen({"li"}, {"ul", "ol"});
        if (node->tag == QLatin1String("tr")) closeOpen({"tr"}, {"table"});
        if (node->tag == QLatin1String("td") || node->tag == QLatin1String("th"))
            closeOpen({"td", "th"}, {"tr"});
        // Only a paragraph that is itself current is closed: "<p>a<div>" puts the div beside the
        // p, but "<p><b>a<div>" keeps it inside the b.
        if (IsBlock(node->tag) && current->tag == QLatin1String("p")) current = current->parent;

        node->parent = current;
        Node* const added = node.get();
        current->children.push_back(std::move(node));
        // The end tag is sought case-insensitively; the content becomes one text child and the
        // element is closed at once by returning current.
        if (IsRawText(added->tag)) {
            const qsizetype end = s_.indexOf(QLatin1String("</") + added->tag, i_, Qt::CaseInsensitive);
            AddText(added, s_.mid(i_, (end < 0 ? s_.size() : end) - i_));
            i_ = end < 0 ? s_.size() : end;
            SkipPast(QLatin1Char('>'));
            return current;
        }
        if (selfClosing || IsVoid(added->tag)) return current;
        int depth = 0;
        // Counts the steps from the new element up to the root, stopping once past kMaxNesting.
        for (const Node* up = added; up->parent && depth <= kMaxNesting; up = up->parent) ++depth;
        if (depth >= kMaxNesting) {
            tooDeep_ = true;  // its content goes beside it; the page is not drawn here anyway
            return current;
        }
        return added;
    }

  public:
    // Public so ReadHtml can copy it onto the root.
    bool tooDeep_ = false;

  private:
    const QString& s_;
    qsizetype i_ = 0;
};

}  // namespace

// Hands back the root, a "#root" node above the page's own elements, with the nesting flag copied
// onto it.
std::unique_ptr<Node> ReadHtml(const QString& html) {
    HtmlReader reader(html);
    std::unique_ptr<Node> root = reader.Read();
    root->tooDeep = reader.tooDeep_;
    return root;
}

namespace {

// simplified() turns any run of whitespace into one space, which is the descendant combinator;
// spaces around ">" are then removed so ">" stands alone as the child combinator.
std::optional<Selector> ParseSelector(const QString& text) {
    Selector selector;
    QString s = text.simplified();
    s.replace(QLatin1String(" > "), QLatin1String(">"));
    s.replace(QLatin1String("> "), QLatin1String(">"));
    s.replace(QLatin1String(" >"), QLatin1String(">"));
    int ids = 0, classes = 0, types = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        Compound compound;
        bool any = false;
        // One compound runs up to the next space or ">"; the character there becomes the
        // combinator to the next compound.
        while (i < s.size() && s[i] != QLatin1Char(' ') && s[i] != QLatin1Char('>')) {
            const QChar c = s[i];
            const auto readIdent = [&] {
                const qsizetype start = i;
                while (i < s.size() &&
                       (s[i].isLetterOrNumber() || s[i] == QLatin1Char('-') || s[i] == QLatin1Char('_'))) {
                    ++i;
                }
                return s.mid(start, i - start);
            };
            any = true;
            if (c == QLatin1Char('.')) {
                ++i;
                compound.classes << readIdent();
                ++classes;
            } else if (c == QLatin1Char('#')) {
                ++i;
                compound.id = readIdent();
                ++ids;
            } else if (c == QLatin1Char(':')) {
                ++i;
                if (i < s.size() && s[i] == QLatin1Char(':')) ++i;
                const QString pseudo = readIdent().toLower();
                // A functional pseudo-class such as ":not(...)" drops the whole selector.
                if (i < s.size() && s[i] == QLatin1Char('(')) return std::nullopt;
                // ":root" matches the html element; any other pseudo-class or pseudo-element keeps
                // the selector but never matches, and still counts like a class.
                if (pseudo == QLatin1String("root")) {
                    compound.root = true;
                } else {
                    compound.neverMatches = true;
                }
                ++classes;
            } else if (c == QLatin1Char('[')) {
                // Attribute selectors are stepped over to their "]" and never match.
                const qsizetype end = s.indexOf(QLatin1Char(']'), i);
                i = end < 0 ? s.size() : end + 1;
                compound.neverMatches = true;
                ++classes;
            } else if (c == QLatin1Char('*')) {
                // "*" adds nothing to specificity.
                ++i;
                compound.type = QStringLiteral("*");
            } else if (c.isLetter()) {
                compound.type = readIdent().toLower();
                ++types;
            } else {
                return std::nullopt;  // "+", "~" and the like: a layout of siblings, not supported
            }
        }
        // Two combinators in a row give an empty compound: "a>>b" is dropped.
        if (!any) return std::nullopt;
        selector.compounds.push_back(std::move(compound));
        if (i < s.size()) {
            selector.combinators.push_back(s[i]);
            ++i;
        }
    }
    // A trailing combinator leaves one compound too few: "a >" becomes "a>", one compound and one
    // combinator, and is dropped.
    if (selector.compounds.empty() || selector.combinators.size() + 1 != selector.compounds.size()) {
        return std::nullopt;
    }
    // Weights of 10000, 100 and 1 for ids, classes and types: "ul li.x" is one class and two
    // types, 102.
    selector.specificity = ids * 10000 + classes * 100 + types;
    return selector;
}

std::vector<Declaration> ParseDeclarations(const QString& body) {
    std::vector<Declaration> declarations;
    for (const QString& part : body.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        if (colon <= 0) continue;
        Declaration d{part.left(colon).trimmed().toLower(), part.mid(colon + 1).trimmed(), false};
        // The flag is read after the last "!", case-insensitively and with spaces allowed: "red !
        // IMPORTANT" gives the value "red", important.
        if (const qsizetype bang = d.value.lastIndexOf(QLatin1Char('!')); bang >= 0) {
            if (QStringView(d.value).mid(bang + 1).trimmed().compare(QLatin1String("important"),
                                                                     Qt::CaseInsensitive) == 0) {
                d.important = true;
                d.value = d.value.left(bang).trimmed();
            }
        }
        if (!d.property.isEmpty() && !d.value.isEmpty()) declarations.push_back(std::move(d));
    }
    return declarations;
}

// Comments are removed first, non-greedily, so text between two comments survives.
std::vector<Rule> ParseStyleSheet(QString text) {
    static const QRegularExpression comments(QStringLiteral("/\\*.*?\\*/"),
                                             QRegularExpression::DotMatchesEverythingOption);
    text.remove(comments);
    std::vector<Rule> rules;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), i);
        if (open < 0) break;
        const QString prelude = text.mid(i, open - i).trimmed();
        // The block's end, over nested blocks (an @media rule holds rules).
        qsizetype close = open + 1;
        // Counts braces so that a block holding nested blocks ends at its own "}"; afterwards
        // close is one past that brace, and body lies between the braces.
        for (int depth = 1; close < text.size() && depth > 0; ++close) {
            if (text[close] == QLatin1Char('{')) ++depth;
            if (text[close] == QLatin1Char('}')) --depth;
        }
        const QString body = text.mid(open + 1, close - open - 2);
        i = close;
        // At-rules (@media, @font-face, @import before a rule) are for other media and fonts.
        const qsizetype at = prelude.lastIndexOf(QLatin1Char(';'));
        const QString selectors = at >= 0 ? prelude.mid(at + 1).trimmed() : prelude;
        if (selectors.startsWith(QLatin1Char('@'))) continue;
        Rule rule;
        // Each comma-separated selector that cannot be parsed is dropped on its own; the rule is
        // kept if any remain and it has declarations.
        for (const QString& one : selectors.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (auto selector = ParseSelector(one)) rule.selectors.push_back(std::move(*selector));
        }
        rule.declarations = ParseDeclarations(body);
        if (!rule.selectors.empty() && !rule.declarations.empty()) rules.push_back(std::move(rule));
    }
    return rules;
}

// The custom properties ("--name: value", wherever declared) put in place of var(--name).
void ResolveVariables(std::vector<Rule>& rules) {
    // One table for the whole sheet: a name declared twice takes its last value in sheet order,
    // whichever elements the rules were for.
    std::map<QString, QString> variables;
    for (const Rule& rule : rules) {
        for (const Declaration& d : rule.declarations) {
            if (d.property.startsWith(QLatin1String("--"))) variables[d.property] = d.value;
        }
    }
    static const QRegularExpression use(QStringLiteral("var\\(\\s*(--[\\w-]+)\\s*(?:,\\s*([^()]*))?\\)"));
    for (Rule& rule : rules) {
        for (Declaration& d : rule.declarations) {
            // Up to eight rounds, so a variable whose value uses another is resolved, and a value
            // that never changes still stops. With "--a: 4px", "margin: var(--a)" becomes "margin:
            // 4px"; an unknown name takes its fallback, or nothing when there is none.
            for (int round = 0; round < 8 && d.value.contains(QLatin1String("var(")); ++round) {
                QString out;
                qsizetype last = 0;
                auto it = use.globalMatch(d.value);
                while (it.hasNext()) {
                    const QRegularExpressionMatch m = it.next();
                    out += d.value.mid(last, m.capturedStart() - last);
                    const auto found = variables.find(m.captured(1));
                    out += found != variables.end() ? found->second : m.captured(2).trimmed();
                    last = m.capturedEnd();
                }
                out += d.value.mid(last);
                d.value = out;
            }
        }
    }
}

// An empty type or "*" matches any tag, and every class listed must be on the element.
bool Matches(const Compound& c, const Node& n) {
    if (c.neverMatches) return false;
    if (c.root && n.tag != QLatin1String("html")) return false;
    if (!c.type.isEmpty() && c.type != QLatin1String("*") && c.type != n.tag) return false;
    if (!c.id.isEmpty() && n.id != c.id) return false;
    return std::all_of(c.classes.begin(), c.classes.end(),
                       [&](const QString& k) { return n.classes.contains(k); });
}

// Whether the selector's compounds up to `index` match from `n` upwards. A descendant combinator
// tries every ancestor, and each try tries every ancestor above: a selector of many parts over a
// deep page would take exponential time. Each (part, element) pair that failed is remembered, so
// each is tried once.
bool Matches(const Selector& s, std::size_t index, const Node* n,
             std::set<std::pair<std::size_t, const Node*>>& failed) {
    // The memo is consulted only after the compound matches the element itself, since that test is
    // cheap.
    if (!Matches(s.compounds[index], *n)) return false;
    if (index == 0) return true;
    if (failed.contains({index, n})) return false;
    const QChar combinator = s.combinators[index - 1];
    // Stops below the "#root" node so that it never stands for an ancestor; with ">" only the
    // direct parent is tried.
    for (const Node* up = n->parent; up && up->parent; up = up->parent) {
        if (Matches(s, index - 1, up, failed)) return true;
        if (combinator == QLatin1Char('>')) break;
    }
    failed.insert({index, n});
    return false;
}

// Matching starts from the last compound, the element the rule styles, with a fresh memo each
// call; ParseSelector ensures there is at least one compound.
bool Matches(const Selector& s, const Node& n) {
    std::set<std::pair<std::size_t, const Node*>> failed;
    return Matches(s, s.compounds.size() - 1, &n, failed);
}

}  // namespace

QStringList Tokens(const QString& value) {
    // Splits on spaces outside parentheses: "1px solid rgb(1, 2, 3)" is three.
    QStringList tokens;
    // An empty value gives an empty list.
    QString current;
    int depth = 0;
    for (const QChar c : value) {
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')')) --depth;
        if (c.isSpace() && depth == 0) {
            if (!current.isEmpty()) tokens << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) tokens << current;
    return tokens;
}

// A length in pixels: em against fontPx, rem against rootPx, % against percentOf.
std::optional<double> Pixels(const QString& value, double fontPx, double rootPx, double percentOf) {
    // A number, then its unit: the number is the longest start that reads as one.
    const QString text = value.trimmed().toLower();
    // "1.5em" reads as 1.5 with the unit "em"; "auto" yields no number and so no length.
    qsizetype end = 0;
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+'))) ++end;
    while (end < text.size() && (text[end].isDigit() || text[end] == QLatin1Char('.'))) ++end;
    bool ok = false;
    const double n = QStringView(text).left(end).toDouble(&ok);
    if (!ok) return std::nullopt;
    const QStringView unit = QStringView(text).mid(end);
    // A bare number is a length only when it is zero: "0" gives 0, "12" gives nothing.
    if (unit.isEmpty()) return n == 0 ? std::optional(0.0) : std::nullopt;
    if (unit == QLatin1String("px")) return n;
    // At 96 pixels to the inch, 12pt gives 16px.
    if (unit == QLatin1String("pt")) return n * 4.0 / 3.0;
    if (unit == QLatin1String("rem")) return n * rootPx;
    if (unit == QLatin1String("em")) return n * fontPx;
    if (unit == QLatin1String("%")) return n * percentOf / 100.0;
    return std::nullopt;
}

// Anything starting with "#", "rgb" or "hsl" counts without further checking; other tokens must be
// names QColor knows.
bool IsColour(const QString& token) {
    return token.startsWith(QLatin1Char('#')) || token.startsWith(QLatin1String("rgb")) ||
           token.startsWith(QLatin1String("hsl")) || QColor::isValidColorName(token);
}

// Two decimals with trailing zeros trimmed: 16.0 gives "16px", 1.5 gives "1.5px" and 0.333 gives
// "0.33px".
QString Px(double px) {
    QString number = QString::number(px, 'f', 2);
    while (number.endsWith(QLatin1Char('0'))) number.chop(1);
    if (number.endsWith(QLatin1Char('.'))) number.chop(1);
    return number + QLatin1String("px");
}

// Variables are substituted once here, so every later Compute sees final values.
Styler::Styler(const QString& styleSheet) : rules_(ParseStyleSheet(styleSheet)) {
    ResolveVariables(rules_);
}

// Each rule adds its declarations at the highest specificity among its selectors that match. order
// counts every declaration in the sheet, matched or not, so sheet order stays comparable across
// rules.
std::vector<Declaration> Styler::DeclarationsFor(const Node& n) const {
    struct Found {
        bool important;
        int specificity;
        std::size_t order;
        const Declaration* d;
    };
    std::vector<Found> found;
    std::size_t order = 0;
    for (const Rule& rule : rules_) {
        // Stays -1 when no selector of the rule matches the element.
        int best = -1;
        for (const Selector& s : rule.selectors) {
            if (Matches(s, n)) best = std::max(best, s.specificity);
        }
        for (const Declaration& d : rule.declarations) {
            ++order;
            if (best >= 0) found.push_back({d.important, best, order, &d});
        }
    }
    std::vector<Declaration> inlineDeclarations = ParseDeclarations(n.Attribute(QStringLiteral("style")));
    // Inline declarations outrank any selector of fewer than a hundred ids.
    for (const Declaration& d : inlineDeclarations) found.push_back({d.important, 1000000, ++order, &d});
    // Ascending order puts the winner last, normal before important: with ".a{color:red}
    // p{color:blue !important}" blue comes after red, and applying the list in order leaves blue.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.important, a.specificity, a.order) < std::tie(b.important, b.specificity, b.order);
    });
    std::vector<Declaration> out;
    out.reserve(found.size());
    // Copies are needed because the entries point into inlineDeclarations, which ends with this
    // call.
    for (const Found& f : found) out.push_back(*f.d);
    return out;
}

// Only font size, line height, family and weight are inherited from parent; display comes from the
// tag, and every other field starts at Style's defaults.
Style Styler::Compute(const Node& n, const Style& parent) const {
    Style s;
    s.fontPx = parent.fontPx;
    s.lineHeightFactor = parent.lineHeightFactor;
    s.lineHeightPx = parent.lineHeightPx;
    s.fontFamily = parent.fontFamily;
    s.fontWeight = parent.fontWeight;
    s.display = IsBlock(n.tag) ? QStringLiteral("block") : QStringLiteral("inline");
    const std::vector<Declaration> declarations = DeclarationsFor(n);
    // The font size first: the other lengths of the element are in its ems.
    for (const Declaration& d : declarations) {
        if (d.property != QLatin1String("font-size")) continue;
        // Keywords map to fixed sizes; other values are lengths against the parent's size, so
        // "150%" or "1.5em" under a 16px parent give 24px. The last font-size in cascade order
        // wins.
        static const std::map<QString, double> keywords = {
            {QStringLiteral("xx-small"), 9}, {QStringLiteral("x-small"), 10}, {QStringLiteral("small"), 13},
            {QStringLiteral("medium"), 16},  {QStringLiteral("large"), 18},   {QStringLiteral("x-large"), 24},
            {QStringLiteral("xx-large"), 32}};
        if (const auto k = keywords.find(d.value.toLower()); k != keywords.end()) {
            s.fontPx = k->second;
        } else if (const auto px = Pixels(d.value, parent.fontPx, rootPx_, parent.fontPx)) {
            s.fontPx = *px;
        }
    }
    // Applied in cascade order, so a later declaration overrides an earlier one for the same
    // field.
    for (const Declaration& d : declarations) Apply(d, s);
    return s;
}

void Styler::Apply(const Declaration& d, Style& s) const {
    const QString& p = d.property;
    const QString v = d.value.trimmed();
    // Em lengths use the element's own font size, which Compute has already settled.
    const auto px = [&](const QString& value) { return Pixels(value, s.fontPx, rootPx_); };
    // The CSS shorthand of one to four values: "1px 2px" gives top and bottom 1px, right and left
    // 2px; with three values left copies right. None, or more than four, changes nothing.
    const auto sides = [&](const QString& value, auto&& set) {
        const QStringList t = Tokens(value);
        if (t.isEmpty() || t.size() > 4) return;
        const QString top = t[0], right = t.value(1, top), bottom = t.value(2, top), left = t.value(3, right);
        set(Top, top);
        set(Right, right);
        set(Bottom, bottom);
        set(Left, left);
    };
    // "auto" counts as zero; a value that is neither a length nor "auto" leaves the side as it
    // was.
    const auto setMargin = [&](Side side, const QString& value) {
        if (const auto x = px(value)) {
            s.margin[side] = *x;
            s.marginSet[side] = *x;
        } else if (value == QLatin1String("auto")) {
            s.margin[side] = 0;
            s.marginSet[side] = 0.0;
        }
    };
    const auto setPadding = [&](Side side, const QString& value) {
        // Negative padding is raised to zero.
        if (const auto x = px(value)) s.padding[side] = std::max(0.0, *x);
    };
    // "2px dashed #ccc" gives width 2 and colour #ccc, the style word being ignored. "none" or
    // "hidden" anywhere sets the width to 0, and a border with no colour takes currentColor.
    const auto setBorder = [&](Side side, const QString& value) {
        Border b;
        b.width = 3;  // "medium"
        bool visible = true;
        for (const QString& token : Tokens(value)) {
            if (token == QLatin1String("none") || token == QLatin1String("hidden")) {
                visible = false;
            } else if (const auto x = px(token)) {
                b.width = *x;
            } else if (token == QLatin1String("thin")) {
                b.width = 1;
            } else if (token == QLatin1String("thick")) {
                b.width = 5;
            } else if (IsColour(token)) {
                b.colour = token;
            }
        }
        if (!visible) b.width = 0;
        if (b.colour.isEmpty()) b.colour = QStringLiteral("currentColor");
        s.border[side] = b;
    };
    static const std::map<QString, Side> sideNames = {{QStringLiteral("top"), Top},
                                                      {QStringLiteral("right"), Right},
                                                      {QStringLiteral("bottom"), Bottom},
                                                      {QStringLiteral("left"), Left}};

    // Font size is settled in Compute, and custom properties were already substituted.
    if (p == QLatin1String("font-size") || p.startsWith(QLatin1String("--"))) return;
    if (p == QLatin1String("display")) {
        s.display = v.toLower();
    } else if (p == QLatin1String("background") || p == QLatin1String("background-color")) {
        // The last colour token wins: "url(a.png) no-repeat #fff" gives "#fff"; no colour, or
        // "transparent", leaves no background.
        s.background.clear();
        for (const QString& token : Tokens(v)) {
            if (IsColour(token)) s.background = token;
        }
        if (s.background == QLatin1String("transparent")) s.background.clear();
    } else if (p == QLatin1String("margin")) {
        sides(v, setMargin);
    } else if (p.startsWith(QLatin1String("margin-")) && sideNames.count(p.mid(7))) {
        setMargin(sideNames.at(p.mid(7)), v);
    } else if (p == QLatin1String("padding")) {
        sides(v, setPadding);
    } else if (p.startsWith(QLatin1String("padding-")) && sideNames.count(p.mid(8))) {
        setPadding(sideNames.at(p.mid(8)), v);
    } else if (p == QLatin1String("border")) {
        for (const Side side : {Top, Right, Bottom, Left}) setBorder(side, v);
    } else if (p.startsWith(QLatin1String("border-")) && sideNames.count(p.mid(7))) {
        setBorder(sideNames.at(p.mid(7)), v);
    } else if (p == QLatin1String("border-width")) {
        sides(v, [&](Side side, const QString& value) {
            if (const auto x = px(value)) s.border[side].width = *x;
        });
    } else if (p == QLatin1String("border-color")) {
        // Colours are stored as written, without checking.
        sides(v, [&](Side side, const QString& value) { s.border[side].colour = value; });
    } else if (p == QLatin1String("border-style")) {
        // Only "none" and "hidden" have an effect; any other style keeps the width.
        sides(v, [&](Side side, const QString& value) {
            if (value == QLatin1String("none") || value == QLatin1String("hidden")) s.border[side].width = 0;
        });
    } else if (p == QLatin1String("line-height")) {
        bool number = false;
        const double factor = v.toDouble(&number);
        if (number) {
            s.lineHeightFactor = factor;
            s.lineHeightPx.reset();
        } else if (v == QLatin1String("normal")) {
            s.lineHeightFactor.reset();
            s.lineHeightPx.reset();
        } else if (const auto x = Pixels(v, s.fontPx, rootPx_, s.fontPx)) {
            s.lineHeightPx = *x;
            s.lineHeightFactor.reset();
        }
    } else if (p == QLatin1String("gap") || p == QLatin1String("column-gap")) {
        // Kept as written, unparsed.
        s.gap = v;
    } else if (p == QLatin1String("align-items")) {
        s.alignItems = v;
    } else if (p == QLatin1String("width")) {
        s.width = v;
    } else if (p == QLatin1String("font-family")) {
        // Kept both as an inherited field and in the text properties.
        s.fontFamily = v;
        s.text.emplace_back(p, v);
    } else if (p == QLatin1String("font-weight")) {
        s.fontWeight = v;
        s.text.emplace_back(p, v);
    } else if (p == QLatin1String("letter-spacing") || p == QLatin1String("word-spacing") ||
               p == QLatin1String("text-indent")) {
        // Normalised to pixels: "1em" at a 16px font becomes "16px"; a value that is no length is
        // dropped.
        if (const auto x = px(v)) s.text.emplace_back(p, Px(*x));
    } else if (IsOneOf(p, {"color", "font-style", "font-variant", "text-decoration", "text-align",
                           "white-space", "vertical-align", "list-style-type", "list-style", "text-transform",
                           "border-collapse"})) {
        // Passed on as written.
        s.text.emplace_back(p, v);
    }
    // Anything else (box-sizing, border-radius, max-width, overflow, flex-wrap, ...) has no
    // counterpart in Qt's rich text: the page looks the same without it at the frame's size.
}

}  // namespace platform::qt::page
