#include "index/CopyBlock.h"

#include "index/BlockInUse.h"
#include "index/BlockLayout.h"
#include "index/ChangeOrigin.h"
#include "index/IndexState.h"
#include "index/JournaledWrite.h"
#include "index/Messages.h"
#include "index/ScopedHold.h"
#include "platform/ShowMessage.h"
#include "platform/StrToInt.h"

#include <vector>

void CopyBlock(const std::string& sourceText, const std::string& newText)
{
    const ScopedHold hold(IndexFile, OpenIndexFile());
    SourceNumber = StrToInt(sourceText);
    NewNumber = StrToInt(newText);

    const std::int64_t fileSize = IndexFile->Size();
    for (const auto& [number, role] : {std::pair{SourceNumber, NumberRole::Source}, std::pair{NewNumber, NumberRole::New}}) {
        if (!NumberInFile(number, fileSize)) {
            ShowMessage(OutsideFileText(role, fileSize));
            return;
        }
    }

    if (!BlockInUse(SourceNumber)) {
        ShowMessage(SourceEmptyText);
        return;
    }
    if (BlockInUse(NewNumber)) {
        ShowMessage(NewInUseText);
        return;
    }

    {
        std::vector<unsigned char> block(BlockSize);
        IndexFile->Seek(BlockOffset(SourceNumber));
        IndexFile->ReadBuffer(block.data(), block.size());
        std::vector<unsigned char> previous(BlockSize);
        IndexFile->Seek(BlockOffset(NewNumber));
        IndexFile->ReadBuffer(previous.data(), previous.size());

        JournalWriter journal(*IndexFile, {{BlockOffset(NewNumber), BlockSize, BlockOffset(SourceNumber)}},
                              SingleCopyOrigin(SourceNumber, NewNumber));
        journal.Append(previous.data(), 1);
        journal.Commit({BlockDigest(block.data())});
        WriteUnderJournal(*IndexFile, journal, [&] {
            IndexFile->Seek(BlockOffset(NewNumber));
            IndexFile->WriteBuffer(block.data(), block.size());
        });
    }
    // "Усё!" promises the block is on disk and the file free for others. The
    // copy is flushed: a failure to close cannot undo it, and reporting one
    // would make a retry find the new block in use. Closing goes on quietly.
    IndexFile.reset();
    ShowMessage(DoneText);
}
