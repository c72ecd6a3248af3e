#pragma once

#include <Poco/Mutex.h>

#include <cstdint>

namespace v {

class LinkList;

// An element of at most one intrusive list. Destroying an element takes it
// out of its list. Copies start in no list.
class ListElementBase {
public:
  ListElementBase() = default;
  ListElementBase(const ListElementBase &) {}
  ListElementBase &operator=(const ListElementBase &) { return *this; }
  virtual ~ListElementBase();

  // Leaves the owning list, if any.
  virtual void Unlink();

  // Number of elements after this one; walks without taking the list's lock.
  std::uint32_t CountFollowing() const;

  ListElementBase *GetPrevious() const { return previous_; }
  ListElementBase *GetNext() const { return next_; }
  LinkList *GetList() const { return list_; }

private:
  friend class LinkList;
  ListElementBase *previous_ = nullptr;
  ListElementBase *next_ = nullptr;
  LinkList *list_ = nullptr;
};

// Typed element; the parameter is the element's own class.
template <class T> class ListElement : public ListElementBase {};

// Intrusive, lock-protected, doubly linked list of elements it does not own
// until it is destroyed: its destructor deletes the elements still in it.
// Every operation takes the list's recursive lock.
class LinkList {
public:
  LinkList() = default;
  ~LinkList();

  LinkList(const LinkList &) = delete;
  LinkList &operator=(const LinkList &) = delete;

  // Each of the four insertions first takes the element out of the list that
  // holds it (this one included).
  void Append(ListElementBase *element);
  void Prepend(ListElementBase *element);
  // After `existing`, or at the head when `existing` is null.
  void InsertAfter(ListElementBase *element, ListElementBase *existing);
  // Before `existing`, or at the tail when `existing` is null.
  void InsertBefore(ListElementBase *element, ListElementBase *existing);

  // Unlinks an element of this list; an element of another list (or of none)
  // is left alone.
  void Remove(ListElementBase *element);

  std::uint32_t Count() const;
  // The element at that position from the head, or null past the end.
  ListElementBase *GetAt(std::uint32_t index) const;
  ListElementBase *GetHead() const;
  ListElementBase *GetTail() const;

  // Destroys the elements from the head until the list is empty.
  void DeleteAll();
  // Empties the list without destroying its elements.
  void Clear();

  Poco::Mutex &GetLock() const { return lock_; }

private:
  void Detach(ListElementBase *element);
  void LinkBetween(ListElementBase *element, ListElementBase *previous, ListElementBase *next);

  mutable Poco::Mutex lock_;
  ListElementBase *head_ = nullptr;
  ListElementBase *tail_ = nullptr;
};

} // namespace v
