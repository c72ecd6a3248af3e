/*
 * Checks that parameter values and ranges survive the way between XML and a QVParameter, with the
 * C++ type given as template argument choosing how text is parsed and written. Values go to and
 * from the parameter's first uniform, and a read announces itself through valueChanged; ranges go
 * into the properties map under a letter and raise no event. The tests parse small XML strings,
 * run one read or write, then look at the raw uniform bytes, the event count or the text.
 * Incomplete, missing or wrongly typed input has to leave the parameter as it was.
 */
#include "QVParameterValueXML.h"

#include "QVParameter.h"

#include "v/v_EventHandler.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>

#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

using v::ShaderParameterType;

// A parsed document that stays alive as long as the elements taken from it.
class Doc {
public:
  explicit Doc(const std::string &xml) {
    Poco::XML::DOMParser parser;
    // The AutoPtr takes over the reference that parseString returns, so the document outlives the
    // local parser. An element from Root is valid only while this object lives.
    doc_ = parser.parseString(xml);
  }
  Poco::XML::Element *Root() const { return doc_->documentElement(); }

private:
  Poco::AutoPtr<Poco::XML::Document> doc_;
};

// A parameter with one uniform of the given type, clean, counting its
// valueChanged events.
class Subject {
public:
  // The handler is bound to this, so a Subject has to stay at its address while it is registered.
  // The dirty flag is cleared because a set flag makes even an unchanged value fire.
  explicit Subject(ShaderParameterType type) : parameter("Value", "value", 25, type) {
    parameter.valueChanged.AddHandler(
        v::EventHandler<Subject, v::VoidEventArg>(this, &Subject::OnValueChanged));
    Uniform().SetDirty(false);
  }
  // The handler is removed by an equal one built from the same object and method, so both parts
  // must match the registration.
  ~Subject() {
    parameter.valueChanged.RemoveHandler(
        v::EventHandler<Subject, v::VoidEventArg>(this, &Subject::OnValueChanged));
  }

  v::ShaderParameter &Uniform() { return *parameter.GetUniform(0); }

  // Copies sizeof(T) bytes whatever the uniform holds, so T must be the type that matches the
  // uniform or the copy runs past its data.
  template <class T> T Value() {
    T value{};
    std::memcpy(&value, Uniform().GetData(), sizeof(T));
    return value;
  }

  // Wraps the text in the value element that the reader looks for below the given root. The
  // document is gone on return, so the reader must not keep elements.
  template <class T> void Read(const std::string &valueInner) {
    const Doc doc("<param><value>" + valueInner + "</value></param>");
    ReadParameterValue<T>(&parameter, doc.Root());
  }

  QVParameter parameter;
  int events = 0;

private:
  bool OnValueChanged(void *sender, v::VoidEventArg &) {
    EXPECT_EQ(sender, &parameter);
    ++events;
    return false;
  }
};

// ---------------------------------------------------------------------------
// Values

TEST(ParameterValueXML, ReadSetsTheUniformAndFiresOnce) {
  {
    Subject s(ShaderParameterType::Int1);
    s.Read<std::int32_t>("-3");
    EXPECT_EQ(s.Value<std::int32_t>(), -3);
    EXPECT_EQ(s.events, 1);
  }
  {
    Subject s(ShaderParameterType::Float1);
    s.Read<float>("0.5");
    EXPECT_EQ(s.Value<float>(), 0.5f);
    EXPECT_EQ(s.events, 1);
  }
  {
    // The integer rule skips commas.
    Subject s(ShaderParameterType::Int2);
    s.Read<glm::ivec2>("<x>1,000</x><y>2</y>");
    EXPECT_EQ(s.Value<glm::ivec2>(), glm::ivec2(1000, 2));
    EXPECT_EQ(s.events, 1);
  }
  {
    Subject s(ShaderParameterType::Float4);
    s.Read<glm::vec4>("<x>1</x><y>0.5</y><z>0</z><w>1</w>");
    EXPECT_EQ(s.Value<glm::vec4>(), glm::vec4(1, 0.5f, 0, 1));
    EXPECT_EQ(s.events, 1);
  }
  {
    // The outer letter picks the column and the inner one the row, as glm stores matrices by
    // column: the outer x holds the first column, 1, 2, 3.
    Subject s(ShaderParameterType::FloatMat33);
    s.Read<glm::mat3>("<x><x>1</x><y>2</y><z>3</z></x><y><x>4</x><y>5</y><z>6</z></y>"
                      "<z><x>7</x><y>8</y><z>9</z></z>");
    EXPECT_EQ(s.Value<glm::mat3>(), glm::mat3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(s.events, 1);
  }
}

// The event needs a complete value that either differs from the old one or meets a uniform already
// dirty. A partial value is dropped whole, so even its readable x is not stored, and a dirty flag
// does not make it fire.
TEST(ParameterValueXML, EventFollowsTheDirtyFlag) {
  struct Case {
    const char *what;
    bool dirtyBefore;
    std::string inner;
    float result;
    int events;
  };
  // The uniform holds 2 before every case.
  const Case cases[] = {
      {"new value", false, "<x>1</x><y>3</y>", 1, 1},
      {"same value while clean", false, "<x>2</x><y>2</y>", 2, 0},
      {"same value while dirty", true, "<x>2</x><y>2</y>", 2, 1},
      {"partial value", false, "<x>1</x>", 2, 0},
      {"partial value while dirty", true, "<x>1</x><y>bad</y>", 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Subject s(ShaderParameterType::Float2);
    const glm::vec2 two(2.0f);
    s.Uniform().SetFloat2(glm::value_ptr(two));
    // Set after the value, so each case starts with the flag from its table row, whatever the
    // setter did to it.
    s.Uniform().SetDirty(c.dirtyBefore);
    s.Read<glm::vec2>(c.inner);
    EXPECT_EQ(s.Value<glm::vec2>().x, c.result);
    EXPECT_EQ(s.events, c.events);
  }
}

TEST(ParameterValueXML, MissingValueOrWrongTypeChangesNothing) {
  Subject s(ShaderParameterType::Float1);
  const Doc noValue("<param><other>1</other></param>");
  ReadParameterValue<float>(&s.parameter, noValue.Root());
  // A null element and a null parameter are both accepted and do nothing.
  ReadParameterValue<float>(&s.parameter, nullptr);
  ReadParameterValue<float>(nullptr, noValue.Root());
  // The setter of another type leaves a float uniform alone.
  s.Read<std::int32_t>("5");
  EXPECT_EQ(s.Value<float>(), 0.0f);
  EXPECT_FALSE(s.Uniform().IsDirty());
  EXPECT_EQ(s.events, 0);
}

// The tag's value is never used; its type alone selects the template argument for the write.
std::string WrittenValue(const Subject &s, auto tag) {
  std::ostringstream out;
  WriteParameterValue<decltype(tag)>(&s.parameter, out, "");
  return out.str();
}

TEST(ParameterValueXML, WriteTakesTheFirstUniformAsTheValueType) {
  {
    Subject s(ShaderParameterType::Int1);
    s.Uniform().SetInt(-3);
    EXPECT_EQ(WrittenValue(s, std::int32_t{}), "<value>-3</value>");
  }
  {
    Subject s(ShaderParameterType::Float3);
    // Numbers are written with six significant digits, so 6.2831855 becomes 6.28319. A value with
    // more digits does not read back exactly.
    const glm::vec3 v(6.2831855f, 1e-7f, -0.25f);
    s.Uniform().SetFloat3(glm::value_ptr(v));
    EXPECT_EQ(WrittenValue(s, glm::vec3{}),
              "<value><x>6.28319</x><y>1e-07</y><z>-0.25</z></value>");
  }
  {
    Subject s(ShaderParameterType::FloatMat22);
    const glm::mat2 identity(1.0f);
    s.Uniform().SetFloatMat22(glm::value_ptr(identity));
    EXPECT_EQ(WrittenValue(s, glm::mat2{}),
              "<value><x><x>1</x><y>0</y></x><y><x>0</x><y>1</y></y></value>");
  }
  {
    // A texture uniform holds no value bytes: zeros, never bytes past its end.
    Subject s(ShaderParameterType::Sampler);
    EXPECT_EQ(WrittenValue(s, glm::vec2{}), "<value><x>0</x><y>0</y></value>");
  }
  std::ostringstream out;
  // Without a parameter nothing at all is written, not even an empty value element.
  WriteParameterValue<float>(nullptr, out, "");
  EXPECT_EQ(out.str(), "");
}

TEST(ParameterValueXML, WrittenValueReadsBack) {
  Subject from(ShaderParameterType::FloatMat44);
  // The sixteen entries all differ, so swapped rows and columns would show, and each fits in six
  // digits, so the exact comparison below can hold.
  const glm::mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.5f);
  from.Uniform().SetFloatMat44(glm::value_ptr(m));
  std::ostringstream out;
  out << "<param>";
  // With a newline as the last argument, any whitespace it puts between the elements must not
  // disturb the read.
  WriteParameterValue<glm::mat4>(&from.parameter, out, "\n");
  out << "</param>";

  Subject to(ShaderParameterType::FloatMat44);
  const Doc doc(out.str());
  ReadParameterValue<glm::mat4>(&to.parameter, doc.Root());
  EXPECT_EQ(to.Value<glm::mat4>(), m);
  EXPECT_EQ(to.events, 1);
}

// ---------------------------------------------------------------------------
// Ranges

TEST(ParameterValueXML, RangeReadStoresThePairUnderTheLetter) {
  Subject s(ShaderParameterType::Float2);
  // An existing range for y, so that the incomplete pair in the document has something it could
  // wrongly overwrite.
  s.parameter.properties["y"] = glm::vec2(-1, 1);
  const Doc doc("<range><x><x>0</x><y>15</y></x><y><x>5</x></y><z><y>1</y><x>2</x></z></range>");
  for (const char *letter : {"x", "y", "z", "w"})
    ReadParameterRange<glm::vec2>(&s.parameter, letter, doc.Root());

  EXPECT_EQ(s.parameter.properties.at("x").extract<glm::vec2>(), glm::vec2(0, 15));
  // An incomplete pair keeps the entry; a missing one adds none.
  EXPECT_EQ(s.parameter.properties.at("y").extract<glm::vec2>(), glm::vec2(-1, 1));
  // The z pair lists y before x in the document, yet gives (2, 1): the parts are found by name,
  // not by position.
  EXPECT_EQ(s.parameter.properties.at("z").extract<glm::vec2>(), glm::vec2(2, 1));
  EXPECT_FALSE(s.parameter.properties.Contains("w"));
  EXPECT_EQ(s.events, 0);

  Subject i(ShaderParameterType::Int1);
  // Integer ranges follow the same comma rule as integer values, so 1,000 is read as 1000.
  const Doc ints("<range><x><x>-10</x><y>1,000</y></x></range>");
  ReadParameterRange<glm::ivec2>(&i.parameter, "x", ints.Root());
  EXPECT_EQ(i.parameter.properties.at("x").extract<glm::ivec2>(), glm::ivec2(-10, 1000));
}

TEST(ParameterValueXML, RangeWriteNeedsAnEntryOfThePairType) {
  Subject s(ShaderParameterType::Float1);
  // The two entries hold the same numbers in different types. A write asking for the other type
  // yields nothing instead of converting, just as for the letter z, which has no entry.
  s.parameter.properties["x"] = glm::vec2(0, 15);
  s.parameter.properties["y"] = glm::ivec2(0, 15);
  struct Case {
    std::string letter;
    bool asFloat;
    std::string written;
  };
  const Case cases[] = {
      {"x", true, "<x><x>0</x><y>15</y></x>"},
      {"x", false, ""},
      {"y", false, "<y><x>0</x><y>15</y></y>"},
      {"y", true, ""},
      {"z", true, ""},
  };
  for (const Case &c : cases) {
    std::ostringstream out;
    if (c.asFloat)
      WriteParameterRange<glm::vec2>(&s.parameter, c.letter, out, "");
    else
      WriteParameterRange<glm::ivec2>(&s.parameter, c.letter, out, "");
    EXPECT_EQ(out.str(), c.written) << c.letter << (c.asFloat ? " float" : " int");
  }
}

} // namespace
