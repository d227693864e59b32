/*
 * Turns the text of a small spreadsheet formula into a flat list of nodes and evaluates it with
 * error bounds. The parser is a recursive descent that appends a node once its children are in the
 * list, so children are named by lower indices and the root comes last. The evaluator walks down
 * from the root, asks the caller's resolver for each cell it needs and combines the numbers with
 * the bounded operations. Ranges stay unread until a SUM takes them; anywhere else they are
 * refused. The first failure at any depth ends the work and its message is passed up unchanged.
 */
#include "formulas/formula.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ledvik::ageing {

namespace {

constexpr const char* kUnsupported = "Unsupported formula function or operator";
constexpr const char* kSyntax = "Formula could not be parsed";

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// "$" counts as part of a word so that "$A$1" is taken in one piece. Bytes outside ASCII do not
// count, so a name that starts with one ends as a syntax fault.
bool is_word(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '$'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A word that has the shape of a reference: letters then digits, each after
// an optional "$".
bool looks_like_reference(std::string_view word) {
  // "$A$1" and "AB12" pass; "SUM" fails for want of digits and "A1B" for the letter left over.
  // Only the shape is tested here: whether the column and row are acceptable is left to
  // parse_reference.
  std::size_t i = 0;
  if (i < word.size() && word[i] == '$') ++i;
  const std::size_t letters = i;
  while (i < word.size() && is_letter(word[i])) ++i;
  if (i == letters) return false;
  if (i < word.size() && word[i] == '$') ++i;
  const std::size_t digits = i;
  while (i < word.size() && is_digit(word[i])) ++i;
  return i > digits && i == word.size();
}

// Each grammar level calls the next tighter one: expression for + and -, term for * and /, factor
// for signs, primary for the rest. They share the position at_, the nesting count and the formula
// being built.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Good for one call per parser, since the finished formula is moved out.
  Result<Formula> run() {
    auto root = expression();
    if (!root) return fail(std::move(root).error());
    skip_spaces();
    // A complete expression may still be followed by text, as in "1 2" or "A1>3"; accepting it
    // would evaluate only the front part.
    if (at_ < text_.size()) return fail(unexpected());
    formula_.root = *root;
    return std::move(formula_);
  }

 private:
  using Index = Result<std::uint32_t>;

  void skip_spaces() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }
  // Moves the position past spaces, so after a failed match unexpected() looks at the offending
  // character itself.
  [[nodiscard]] char peek() {
    skip_spaces();
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  // Past the end or a character with no meaning here: a syntax fault; an
  // operator of another kind: unsupported.
  [[nodiscard]] std::string unexpected() const {
    if (at_ >= text_.size()) return kSyntax;
    const char c = text_[at_];
    if (c == '^' || c == '&' || c == '%' || c == '<' || c == '>' || c == '=' || c == '{' || c == '}' ||
        c == '@' || c == '#' || c == ':' || c == '|' || c == '~' || c == '\\') {
      return kUnsupported;
    }
    return kSyntax;
  }

  Index add_node(FormulaNode node) {
    if (formula_.nodes.size() >= kFormulaNodeLimit) return fail("Formula node limit");
    formula_.nodes.push_back(std::move(node));
    // Parents hold indices rather than pointers because the vector may move its nodes as it grows.
    return static_cast<std::uint32_t>(formula_.nodes.size() - 1);
  }
  Index binary(FormulaNode::Kind kind, std::uint32_t left, std::uint32_t right) {
    FormulaNode node;
    node.kind = kind;
    node.children = {left, right};
    return add_node(std::move(node));
  }

  // Counts one nesting level for as long as it lives, so every return, failures included, gives
  // the level back. Copying is barred because a copy would lower the count a second time.
  struct Nest {
    explicit Nest(Parser& p) : parser(p) { ++parser.depth_; }
    ~Nest() { --parser.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    Parser& parser;
  };

  Index expression() {
    Nest nest(*this);
    // Parentheses and SUM arguments come back through here, which bounds the parser's recursion.
    // "SUM(1)" reaches depth 3: the whole formula, the SUM, its argument.
    if (depth_ > kFormulaNestingLimit) return fail("Formula nesting limit");
    auto left = term();
    if (!left) return left;
    // The loop groups from the left: "8-3-2" becomes (8-3)-2 = 3. A long chain adds no parser
    // depth, yet its tree grows one level deeper with each operator, so the evaluator's recursion
    // is bounded by the node limit instead.
    for (char c = peek(); c == '+' || c == '-'; c = peek()) {
      ++at_;
      auto right = term();
      if (!right) return right;
      left = binary(c == '+' ? FormulaNode::Kind::Add : FormulaNode::Kind::Subtract, *left, *right);
      if (!left) return left;
    }
    return left;
  }

  Index term() {
    auto left = factor();
    if (!left) return left;
    for (char c = peek(); c == '*' || c == '/'; c = peek()) {
      ++at_;
      auto right = factor();
      if (!right) return right;
      left = binary(c == '*' ? FormulaNode::Kind::Multiply : FormulaNode::Kind::Divide, *left, *right);
      if (!left) return left;
    }
    return left;
  }

  // A sign binds tighter than * and /, so "-2*3" is (-2)*3 and "2*-3" is accepted. Signs can
  // repeat, and as "--1" recurses without passing through expression(), each one counts a nesting
  // level of its own.
  Index factor() {
    const char c = peek();
    if (c == '+' || c == '-') {
      Nest nest(*this);
      if (depth_ > kFormulaNestingLimit) return fail("Formula nesting limit");
      ++at_;
      auto operand = factor();
      if (!operand) return operand;
      FormulaNode node;
      node.kind = c == '+' ? FormulaNode::Kind::Plus : FormulaNode::Kind::Minus;
      node.children = {*operand};
      return add_node(std::move(node));
    }
    return primary();
  }

  Index primary() {
    const char c = peek();
    if (c == '(') {
      ++at_;
      auto inner = expression();
      if (!inner) return inner;
      if (peek() != ')') return fail(unexpected());
      ++at_;
      // Parentheses leave no node; the grouping is already in the shape of the tree.
      return inner;
    }
    if (is_digit(c) || c == '.') return number();
    if (is_letter(c) || c == '$' || c == '_') return word();
    return fail(unexpected());
  }

  Index number() {
    const std::size_t start = at_;
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      std::size_t e = at_ + 1;
      if (e < text_.size() && (text_[e] == '+' || text_[e] == '-')) ++e;
      // The exponent is taken only when a digit follows. In "1e+" the position stays at the "e",
      // and the check below refuses it as a letter touching a number.
      if (e < text_.size() && is_digit(text_[e])) {
        at_ = e;
        while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
      }
    }
    if (at_ < text_.size() && (is_letter(text_[at_]) || text_[at_] == '_' || text_[at_] == '$')) return fail(kSyntax);
    auto value = ExactDecimal::parse(text_.substr(start, at_ - start));
    // Two faults share this line: text that is no number is a syntax fault, while a number whose
    // double is not finite is an invalid result.
    if (!value || !std::isfinite(value->to_double())) return fail(value ? "Invalid formula result" : kSyntax);
    FormulaNode node;
    node.kind = FormulaNode::Kind::Number;
    node.number = std::move(*value);
    return add_node(std::move(node));
  }

  std::string_view take_word() {
    const std::size_t start = at_;
    while (at_ < text_.size() && is_word(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

  Index word() {
    const std::string_view name = take_word();
    // Tested before the function name, so a word shaped like a reference is never looked at as a
    // function.
    if (looks_like_reference(name)) {
      const auto first = parse_reference(name);
      if (!first) return fail("Unsupported reference");
      // A range: a second reference after a colon, spaces allowed around it.
      const std::size_t after = at_;
      if (peek() == ':') {
        ++at_;
        skip_spaces();
        const std::string_view second = take_word();
        // "A1:" with no word after the colon is an unsupported operator; "A1:B" has a word, but
        // not a reference.
        if (!looks_like_reference(second)) return fail(second.empty() ? kUnsupported : "Unsupported reference");
        const auto last = parse_reference(second);
        if (!last) return fail("Unsupported reference");
        FormulaNode node;
        node.kind = FormulaNode::Kind::Range;
        node.first = *first;
        // The corners are kept as written, in either order; check_range and sum put them in order.
        node.last = *last;
        return add_node(std::move(node));
      }
      // Looking for the colon may have skipped spaces, so the position goes back to the
      // reference's end.
      at_ = after;
      FormulaNode node;
      node.kind = FormulaNode::Kind::Reference;
      node.first = *first;
      return add_node(std::move(node));
    }
    if (peek() != '(') return fail(kUnsupported);  // a name, TRUE, a defined name
    // Setting bit 0x20 folds ASCII capitals to small letters, so "Sum" and "SUM" both match.
    if (name.size() != 3 || (name[0] | 0x20) != 's' || (name[1] | 0x20) != 'u' || (name[2] | 0x20) != 'm') {
      return fail(kUnsupported);
    }
    ++at_;
    Nest nest(*this);
    if (depth_ > kFormulaNestingLimit) return fail("Formula nesting limit");
    FormulaNode node;
    node.kind = FormulaNode::Kind::Sum;
    // "SUM()" is accepted and gives zero. After a comma an argument is required, so "SUM(1,)"
    // fails in primary().
    if (peek() != ')') {
      while (true) {
        auto argument = expression();
        if (!argument) return argument;
        node.children.push_back(*argument);
        if (peek() == ',') {
          ++at_;
          continue;
        }
        break;
      }
    }
    if (peek() != ')') return fail(unexpected());
    ++at_;
    return add_node(std::move(node));
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t depth_ = 0;
  Formula formula_;
};

// A value while evaluating: a number, or a range still to be read.
struct Operand {
  std::optional<Bounded> number;
  // Set only when number is empty. It points into the formula's node list, which must stay
  // unchanged while the operand is in use.
  const FormulaNode* range = nullptr;
};

// Keeps references to the formula and the resolver, so both must outlive it.
class Evaluator {
 public:
  Evaluator(const Formula& formula, const CellResolver& cell, DecimalContext context)
      : formula_(formula), cell_(cell), context_(context) {}

  Result<Operand> value(std::uint32_t index) {
    const FormulaNode& node = formula_.nodes[index];
    using K = FormulaNode::Kind;
    switch (node.kind) {
      case K::Number:
        // A number typed in the formula starts with a zero bound; error enters through cells and
        // through the rounding of each operation.
        return Operand{Bounded{node.number, ExactDecimal()}, nullptr};
      case K::Reference: {
        auto v = cell_(node.first);
        if (!v) return fail(std::move(v).error());
        return Operand{std::move(*v), nullptr};
      }
      case K::Range:
        // Checked before the range is handed on, so an oversized one is refused before any of its
        // cells is read.
        if (auto refusal = check_range(node)) return fail(*refusal);
        return Operand{std::nullopt, &node};
      case K::Plus:
      case K::Minus: {
        auto v = number(node.children[0]);
        if (!v) return fail(std::move(v).error());
        // A sign change loses no precision, so the bound stays as it is.
        return Operand{node.kind == K::Minus ? negate(*v) : *v, nullptr};
      }
      case K::Add:
      case K::Subtract:
      case K::Multiply:
      case K::Divide: {
        // The left side is evaluated first, so when both sides would fail the left one's message
        // is reported.
        auto a = number(node.children[0]);
        if (!a) return fail(std::move(a).error());
        auto b = number(node.children[1]);
        if (!b) return fail(std::move(b).error());
        Result<Bounded> r = node.kind == K::Add        ? add(*a, *b, context_)
                            : node.kind == K::Subtract ? subtract(*a, *b, context_)
                            : node.kind == K::Multiply ? multiply(*a, *b, context_)
                                                       : divide(*a, *b, context_);
        if (!r) return fail(std::move(r).error());
        return Operand{std::move(*r), nullptr};
      }
      case K::Sum:
        return sum(node);
    }
    return fail(kUnsupported);
  }

 private:
  static std::optional<std::string> check_range(const FormulaNode& node) {
    // B2:D5 gives 4 rows x 3 columns = 12 cells. Taking the smaller from the larger keeps the
    // unsigned difference from wrapping when the corners are reversed, and 1ULL widens the counts
    // before they are multiplied.
    const std::uint64_t rows = (node.first.row > node.last.row ? node.first.row - node.last.row
                                                               : node.last.row - node.first.row) + 1ULL;
    const std::uint64_t columns = (node.first.column > node.last.column ? node.first.column - node.last.column
                                                                        : node.last.column - node.first.column) + 1ULL;
    if (rows * columns > kFormulaRangeLimit) return std::string("Formula range limit");
    return std::nullopt;
  }

  Result<Bounded> number(std::uint32_t index) {
    auto v = value(index);
    if (!v) return fail(std::move(v).error());
    // A range has no single number, so "A1:A2+1" stops here.
    if (!v->number) return fail("Invalid arithmetic");
    return std::move(*v->number);
  }

  Result<Operand> sum(const FormulaNode& node) {
    // From zero, left to right: each addition adds its own rounding bound.
    Bounded total{ExactDecimal(), ExactDecimal()};
    // The first term is added to zero and is rounded like the others: summing one cell that holds
    // 1 widens its bound by 2^-52.
    const auto take = [&](const Bounded& term) -> Result<Ok> {
      auto r = add(total, term, context_);
      if (!r) return fail(std::move(r).error());
      total = std::move(*r);
      return ok();
    };
    for (const std::uint32_t child : node.children) {
      auto v = value(child);
      if (!v) return fail(std::move(v).error());
      if (v->number) {
        if (auto r = take(std::move(*v->number)); !r) return fail(std::move(r).error());
        continue;
      }
      if (v->range == nullptr) return fail("Non-numeric SUM");
      const FormulaNode& range = *v->range;
      const std::uint32_t top = std::min(range.first.row, range.last.row);
      const std::uint32_t bottom = std::max(range.first.row, range.last.row);
      const std::uint32_t left = std::min(range.first.column, range.last.column);
      const std::uint32_t right = std::max(range.first.column, range.last.column);
      // Cells are read row by row, and none is skipped: one the resolver refuses fails the whole
      // SUM. A cell named by two arguments is read and added twice.
      for (std::uint32_t r = top; r <= bottom; ++r) {
        for (std::uint32_t c = left; c <= right; ++c) {
          auto cell = cell_(CellAddress{r, c});
          if (!cell) return fail(std::move(cell).error());
          if (auto t = take(std::move(*cell)); !t) return fail(std::move(t).error());
        }
      }
    }
    return Operand{std::move(total), nullptr};
  }

  const Formula& formula_;
  const CellResolver& cell_;
  DecimalContext context_;
};

}  // namespace

Result<Formula> parse_formula(std::string_view text) {
  // One "=" is dropped and is not counted in the length; a second one is refused later as an
  // unsupported operator.
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  if (text.size() > kFormulaLengthLimit) return fail("Formula length limit");
  // Refused wherever they stand, so text literals, sheet names and bracketed references never
  // reach the parser.
  if (text.find_first_of("![]\"';") != std::string_view::npos) {
    return fail("External, cross-sheet or unsupported expression");
  }
  return Parser(text).run();
}

Result<Bounded> evaluate_formula(const Formula& formula, const CellResolver& cell, DecimalContext context) {
  Evaluator evaluator(formula, cell, context);
  auto result = evaluator.value(formula.root);
  if (!result) return fail(std::move(result).error());
  // A formula that is only a range, such as "=A1:B2", evaluates to no number.
  if (!result->number) return fail("Invalid formula result");
  return std::move(*result->number);
}

}  // namespace ledvik::ageing
