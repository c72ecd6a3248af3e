#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace v {

// An abstract factory: Create returns a new object owned by the caller (for
// reference-counted classes, the caller holds the creation reference).
//
// Each instantiation also carries a process-wide registry of kinds: which
// class has which short kind name, and which factory makes an instance of a
// kind. Kind factories register from a static object in their class's own
// source file, so a kind is registered in every program that links that
// class's code (a static library drops object files nothing refers to).
// The registry is filled during static initialisation and read afterwards;
// it has no lock. Render devices use only the abstract part and keep their
// own ordered registry.
template <class T> class FactoryBase {
public:
  using ClassKinds = std::unordered_map<std::type_index, std::string>;
  using KindFactories = std::unordered_map<std::string, FactoryBase<T> *>;

  virtual ~FactoryBase() = default;
  virtual T *Create() = 0;

  // Records `kind` as the kind name of the class `type` and `factory` as the
  // maker of that kind; a later registration of the same kind replaces the
  // earlier one.
  static void Register(const std::type_info &type, const std::string &kind,
                       FactoryBase<T> *factory) {
    GetClassKinds()[std::type_index(type)] = kind;
    GetKindFactories()[kind] = factory;
  }

  // class -> kind name; created on first use, lives until exit.
  static ClassKinds &GetClassKinds() {
    static ClassKinds map = NewMap<ClassKinds>();
    return map;
  }
  // kind name -> factory; created on first use, lives until exit.
  static KindFactories &GetKindFactories() {
    static KindFactories map = NewMap<KindFactories>();
    return map;
  }

  // A new instance of the kind, or null for an unknown kind name.
  static T *CreateKind(const std::string &kind) {
    const KindFactories &factories = GetKindFactories();
    auto it = factories.find(kind);
    return it != factories.end() && it->second ? it->second->Create() : nullptr;
  }

  // The kind name registered for an object's dynamic class; empty when that
  // class registered none.
  static std::string GetKindName(const T &object) {
    const ClassKinds &kinds = GetClassKinds();
    auto it = kinds.find(std::type_index(typeid(object)));
    return it != kinds.end() ? it->second : std::string();
  }

private:
  template <class Map> static Map NewMap() {
    Map map(8);
    map.max_load_factor(1.0f);
    return map;
  }
};

// The usual kind factory: registers itself under the kind name for the class
// `Concrete` when constructed and creates default-constructed instances.
// Each kind derives a named class from it and keeps one static instance.
template <class T, class Concrete> class KindFactory : public FactoryBase<T> {
public:
  explicit KindFactory(const std::string &kind) {
    FactoryBase<T>::Register(typeid(Concrete), kind, this);
  }
  KindFactory(const KindFactory &) = delete;
  KindFactory &operator=(const KindFactory &) = delete;

  T *Create() override { return new Concrete(); }
};

} // namespace v
