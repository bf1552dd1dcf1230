// The part of HTML and CSS the program's own pages are written in, read the way a browser reads
// it: the page as a tree of elements, and for each element the style the page's style sheets
// give it (the cascade: importance, specificity, order, the style attribute; custom properties;
// lengths in px, pt, em, rem and %). For drawing the notice page without the web engine
// (native_page.h); selectors of siblings, states and attributes are not part of it.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform::qt::page {

struct Node {
    QString tag;                                          // lower case; empty for text
    QString text;                                         // a text node's text as written, entities and all
    std::vector<std::pair<QString, QString>> attributes;  // names in lower case, values as written
    std::vector<std::unique_ptr<Node>> children;
    Node* parent = nullptr;
    // The class and id attributes, read once: every selector asks for them.
    QStringList classes;
    QString id;
    // The root only: the page nests elements deeper than kMaxNesting, and what lies deeper was
    // not read. Such a page is not drawn here.
    bool tooDeep = false;

    QString Attribute(const QString& name) const;
};

// How deep elements are followed. Every walk over the tree is a call per level; a page of
// thousands of nested elements is no page of ours, and goes to the engine, which copes.
inline constexpr int kMaxNesting = 256;

// The page's elements under a root node of its own ("#root"). Ends the page left out (of a list
// item, a row, a cell, a paragraph) are put where a browser puts them.
std::unique_ptr<Node> ReadHtml(const QString& html);

bool IsOneOf(const QString& tag, std::initializer_list<const char*> tags);
bool IsVoid(const QString& tag);
bool IsHeading(const QString& tag);
bool IsBlock(const QString& tag);
bool IsTablePart(const QString& tag);

// A value's parts, split on spaces outside parentheses: "1px solid rgb(1, 2, 3)" is three.
QStringList Tokens(const QString& value);
// A length in pixels: em against fontPx, rem against rootPx, % against percentOf.
std::optional<double> Pixels(const QString& value, double fontPx, double rootPx, double percentOf = 0);
// Pixels as CSS writes them, to two places.
QString Px(double px);

enum Side { Top, Right, Bottom, Left };

struct Border {
    double width = 0;
    QString colour;
};

struct Style {
    // Inherited.
    double fontPx = 16;
    std::optional<double> lineHeightFactor;  // unitless
    std::optional<double> lineHeightPx;
    QString fontFamily;
    QString fontWeight;
    // The element's own.
    QString display;
    QString background;
    std::array<double, 4> margin{};
    std::array<std::optional<double>, 4> marginSet{};
    std::array<double, 4> padding{};
    std::array<Border, 4> border{};
    QString gap;
    QString alignItems;
    QString width;
    // Everything else Qt's rich text draws itself, as the page declared it, lengths in pixels.
    std::vector<std::pair<QString, QString>> text;
};

struct Compound {
    QString type;  // empty or "*": any
    QStringList classes;
    QString id;
    bool root = false;          // :root
    bool neverMatches = false;  // a pseudo-class, a pseudo-element or an attribute: not for a still page
};

struct Selector {
    std::vector<Compound> compounds;  // left to right
    std::vector<QChar> combinators;   // between them: ' ' or '>'
    int specificity = 0;
};

struct Declaration {
    QString property;
    QString value;
    bool important = false;
};

struct Rule {
    std::vector<Selector> selectors;
    std::vector<Declaration> declarations;
};

class Styler {
  public:
    // styleSheet: every style sheet of the page, in order.
    explicit Styler(const QString& styleSheet);

    // The root element's font size: what rem is measured in.
    void SetRootFontPx(double px) { rootPx_ = px; }
    double RootFontPx() const { return rootPx_; }

    // The element's style, inheriting from its parent's.
    Style Compute(const Node& n, const Style& parent) const;

  private:
    // The declarations for an element, in cascade order (the last wins).
    std::vector<Declaration> DeclarationsFor(const Node& n) const;
    void Apply(const Declaration& d, Style& s) const;

    std::vector<Rule> rules_;
    double rootPx_ = 16;
};

}  // namespace platform::qt::page
