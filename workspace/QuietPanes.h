#pragma once
// Holds back the panes' change and recalculation handlers while the program itself
// fills or rewrites a document, so that only the user's own edits count.
class QuietPanes
{
public:
    explicit QuietPanes(int& counter) : m_counter(counter) { ++m_counter; }
    ~QuietPanes() { --m_counter; }
    QuietPanes(const QuietPanes&) = delete;
    QuietPanes& operator=(const QuietPanes&) = delete;

private:
    int& m_counter;
};
